# The harness: key scripts, screen capture, and the person at the keyboard.
target_sources(pc PRIVATE
  harness/harness.cpp
  harness/key_script.cpp
  harness/us_layout.cpp
  harness/screen_capture.cpp
)
