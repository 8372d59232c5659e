# Tests of the keyboard controller, the BIOS keyboard and the harness.
dospc_test(keyboard_test
  tests/keyboard_kbc_test.cpp
  tests/keyboard_bios_test.cpp
  tests/keyboard_int16_test.cpp
  tests/keyboard_poll_harness_test.cpp
)
target_link_libraries(keyboard_test PRIVATE pc)

dospc_test(harness_test
  tests/harness_key_script_test.cpp
  tests/harness_screen_test.cpp
)
target_link_libraries(harness_test PRIVATE pc)
