# Unit tests of the key texts and the table, and the engine and editor
# through the PC model with small test programs at the DOS prompt.
dospc_test(macro_test
  ${CMAKE_CURRENT_LIST_DIR}/key_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macro_table_test.cpp
)
target_link_libraries(macro_test PRIVATE macro)

if("shell" IN_LIST DOSPC_PARTS)
  add_library(macro_test_programs STATIC ${CMAKE_CURRENT_LIST_DIR}/test_programs.cpp)
  target_link_libraries(macro_test_programs PUBLIC macro pc)
  dospc_test(macro_harness_test
    ${CMAKE_CURRENT_LIST_DIR}/playback_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_harness_test.cpp
  )
  target_link_libraries(macro_harness_test PRIVATE macro_test_programs shell pc)
endif()
