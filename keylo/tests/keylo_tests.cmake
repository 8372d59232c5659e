# KEYLO through the PC model: started at the DOS prompt, popped up over
# other programs, its executable patched.
if("shell" IN_LIST DOSPC_PARTS AND "windows" IN_LIST DOSPC_PARTS)
  add_library(keylo_test_pc STATIC ${CMAKE_CURRENT_LIST_DIR}/keylo_pc.cpp)
  target_link_libraries(keylo_test_pc PUBLIC keylo shell windemo_program GTest::gtest)
  dospc_test(keylo_harness_test
    ${CMAKE_CURRENT_LIST_DIR}/menu_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_harness_test.cpp
  )
  target_link_libraries(keylo_harness_test PRIVATE keylo_test_pc)
endif()
