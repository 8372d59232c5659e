# The harness: key scripts, screen capture, and the person at the keyboard.
target_sources(pc PRIVATE
  harness/harness.cpp
  harness/key_script.cpp
  harness/screen_capture.cpp
)
