# Tests of the screen/keyboard unit, on a small stand-in BIOS.
add_library(screen_test_bios STATIC tests/fake_bios.cpp)
target_link_libraries(screen_test_bios PUBLIC screen GTest::gtest)

dospc_test(screen_test
  tests/cells_test.cpp
  tests/console_test.cpp
  tests/detect_test.cpp
  tests/editor_ask_test.cpp
  tests/editor_settings_test.cpp
  tests/editor_test.cpp
  tests/keyboard_test.cpp
  tests/marker_table_test.cpp
  tests/modes_test.cpp
  tests/mouse_test.cpp
  tests/window_test.cpp
)
target_link_libraries(screen_test PRIVATE screen_test_bios)

# The line editor in a program on a booted PC, typed through the harness.
dospc_test(screen_program_test
  tests/program_console_test.cpp
  tests/program_editor_test.cpp
  tests/program_snow_test.cpp
)
target_link_libraries(screen_program_test PRIVATE screen pc)

# The screen unit's detection on each configured machine.
dospc_test(pc_video_detect_test tests/video_detect_test.cpp)
target_link_libraries(pc_video_detect_test PRIVATE pc screen)
