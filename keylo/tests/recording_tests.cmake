# The hot-key pop-ups (recording, the screen reader) through the PC model.
if(TARGET keylo_test_pc)
  dospc_test(keylo_recording_test
    ${CMAKE_CURRENT_LIST_DIR}/recording_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_reader_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popups_over_windemo_test.cpp
  )
  target_link_libraries(keylo_recording_test PRIVATE keylo_test_pc)
endif()

# The hot-key pop-ups over a real x86 program (KEYS.COM, one of the CPU's
# probe images).
if(TARGET keylo_test_pc)
  dospc_test(keylo_x86_test ${CMAKE_CURRENT_LIST_DIR}/popups_over_x86_test.cpp)
  target_link_libraries(keylo_x86_test PRIVATE keylo_test_pc)
  dospc_use_x86_probes(keylo_x86_test)
endif()
