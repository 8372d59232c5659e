# The screen/keyboard unit: video, frames and windows, keyboard and cursor,
# tones and delays, the console text device, the mouse and the line editor.
add_library(screen STATIC
  attrs.cpp
  cells.cpp
  console.cpp
  cursor.cpp
  detect.cpp
  edit_keys.cpp
  editor.cpp
  editor_ask.cpp
  exit_path.cpp
  far_heap.cpp
  keyboard.cpp
  marker_table.cpp
  mouse.cpp
  sound.cpp
  start.cpp
  window.cpp
)
target_link_libraries(screen PUBLIC pc_core pc_program_heap screen_strings)

include(tests/screen_tests.cmake OPTIONAL)
