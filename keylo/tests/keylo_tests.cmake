dospc_test(keylo_test ${CMAKE_CURRENT_LIST_DIR}/hot_key_name_test.cpp)
target_link_libraries(keylo_test PRIVATE keylo)

# KEYLO through the PC model: started at the DOS prompt, popped up over
# other programs, its executable patched.
if("shell" IN_LIST DOSPC_PARTS AND "windows" IN_LIST DOSPC_PARTS AND "reloc" IN_LIST DOSPC_PARTS)
  add_library(keylo_test_pc STATIC ${CMAKE_CURRENT_LIST_DIR}/keylo_pc.cpp)
  target_link_libraries(keylo_test_pc PUBLIC keylo shell windemo_program pc GTest::gtest)
  dospc_test(keylo_harness_test
    ${CMAKE_CURRENT_LIST_DIR}/config_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_over_programs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_box_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/service_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_harness_test.cpp
  )
  target_link_libraries(keylo_harness_test PRIVATE keylo_test_pc reloc_program)
endif()
