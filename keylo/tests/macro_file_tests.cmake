# The extended-code table on its own.
dospc_test(keylo_extended_to_scan_test ${CMAKE_CURRENT_LIST_DIR}/extended_to_scan_test.cpp)
target_link_libraries(keylo_extended_to_scan_test PRIVATE keylo)

# Macro files and the commands on the table through the PC model.
if(TARGET keylo_test_pc)
  dospc_test(keylo_macro_file_test ${CMAKE_CURRENT_LIST_DIR}/macro_file_harness_test.cpp)
  target_link_libraries(keylo_macro_file_test PRIVATE keylo_test_pc)
endif()
