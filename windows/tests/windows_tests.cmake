dospc_test(windows_test
  ${CMAKE_CURRENT_LIST_DIR}/test_pc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stack_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zoom_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/move_raise_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random_sequence_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offscreen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/place_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windemo_test.cpp
)
target_link_libraries(windows_test PRIVATE windows pc_devices)

# WINDEMO from the DOS prompt, through the harness.
if(TARGET windemo_program AND "shell" IN_LIST DOSPC_PARTS)
  dospc_test(windemo_dos_test ${CMAKE_CURRENT_LIST_DIR}/windemo_dos_test.cpp)
  target_link_libraries(windemo_dos_test PRIVATE windemo_program shell pc)
endif()

# dospc run headless with WINDEMO on its command line (the target names
# resolve when the build is generated).
if(TARGET windemo_program AND "host" IN_LIST DOSPC_PARTS)
  dospc_test(windemo_dospc_test ${CMAKE_CURRENT_LIST_DIR}/windemo_dospc_test.cpp)
  target_link_libraries(windemo_dospc_test PRIVATE pc_exe_image)
  target_compile_definitions(windemo_dospc_test PRIVATE DOSPC_BINARY="$<TARGET_FILE:dospc>")
  add_dependencies(windemo_dospc_test dospc)
endif()
