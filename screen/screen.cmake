# The screen/keyboard unit: video, frames and windows, keyboard and cursor,
# tones and delays, the console text device.
add_library(screen STATIC
  attrs.cpp
  cells.cpp
  console.cpp
  cursor.cpp
  detect.cpp
  far_heap.cpp
  keyboard.cpp
  sound.cpp
  start.cpp
  window.cpp
)
target_link_libraries(screen PUBLIC pc_core)

include(tests/screen_tests.cmake OPTIONAL)
