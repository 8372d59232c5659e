# Configure, cApture and Print through the main menu, on the PC model.
if(TARGET keylo_test_pc)
  dospc_test(keylo_commands_harness_test
    ${CMAKE_CURRENT_LIST_DIR}/capture_print_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configure_harness_test.cpp
  )
  target_link_libraries(keylo_commands_harness_test PRIVATE keylo_test_pc)
endif()
