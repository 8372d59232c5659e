# Tests of the help window: the page layout and the history ring alone, then
# the window on a bare machine with a one-file DOS (bad input), then in a
# native program on a booted PC through the harness.
add_library(viewer_test_pc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_pc.cpp
  ${CMAKE_SOURCE_DIR}/windows/tests/test_pc.cpp
)
target_link_libraries(viewer_test_pc PUBLIC viewer pc pc_mem_file_api)

dospc_test(viewer_test
  ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
)
target_link_libraries(viewer_test PRIVATE viewer_test_pc)

# The help window in a native program on a booted PC, through the harness.
if("pc" IN_LIST DOSPC_PARTS)
  dospc_test(viewer_program_test ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)
  target_link_libraries(viewer_program_test PRIVATE viewer_test_pc pc)
endif()

# RIREV's command line alone.
dospc_test(rirev_options_test ${CMAKE_CURRENT_LIST_DIR}/rirev_options_test.cpp)
target_link_libraries(rirev_options_test PRIVATE viewer)

# RIREV on a booted PC: its start, its messages and its pop-ups.
if(TARGET rirev_program AND "shell" IN_LIST DOSPC_PARTS)
  dospc_test(rirev_test
    ${CMAKE_CURRENT_LIST_DIR}/rirev_start_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rirev_popup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rirev_swap_test.cpp
  )
  target_link_libraries(rirev_test PRIVATE rirev_program shell pc_mem_file_api)
endif()

# RIREV next to the macro processor.
if(TARGET rirev_program AND "keylo" IN_LIST DOSPC_PARTS)
  dospc_test(rirev_keylo_test ${CMAKE_CURRENT_LIST_DIR}/rirev_keylo_test.cpp)
  target_link_libraries(rirev_keylo_test PRIVATE rirev_program keylo shell pc_mem_file_api)
endif()

# RIREV over a real x86 program (KEYS.COM, one of the CPU's probe images).
if(TARGET rirev_program AND "shell" IN_LIST DOSPC_PARTS)
  dospc_test(rirev_x86_test ${CMAKE_CURRENT_LIST_DIR}/rirev_x86_test.cpp)
  target_link_libraries(rirev_x86_test PRIVATE rirev_program shell pc_mem_file_api)
  dospc_use_x86_probes(rirev_x86_test)
endif()
