# The harness: key scripts, screen capture, and the person at the keyboard.
add_library(pc_harness STATIC
  harness/harness.cpp
  harness/screen_capture.cpp
)
target_link_libraries(pc_harness PUBLIC pc_assembly)
