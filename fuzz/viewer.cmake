# The help window on arbitrary help files, on the viewer tests' bare machine.
if("viewer" IN_LIST DOSPC_PARTS)
  dospc_fuzz(viewer ${CMAKE_CURRENT_LIST_DIR}/viewer_fuzz.cpp)
  target_link_libraries(fuzz_viewer PRIVATE viewer_test_pc)
endif()
