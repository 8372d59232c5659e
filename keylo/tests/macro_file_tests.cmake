# Macro files and the commands on the table through the PC model.
if("shell" IN_LIST DOSPC_PARTS AND "windows" IN_LIST DOSPC_PARTS)
  dospc_test(keylo_macro_file_test ${CMAKE_CURRENT_LIST_DIR}/macro_file_harness_test.cpp)
  target_link_libraries(keylo_macro_file_test PRIVATE keylo_test_pc)
endif()
