# Host tool macfile: KEYLO's macro files as key-script text and back, on the
# format library of keylo/.
if("keylo" IN_LIST DOSPC_PARTS)
  add_executable(macfile ${CMAKE_CURRENT_LIST_DIR}/macfile.cpp)
  target_link_libraries(macfile PRIVATE keylo_macro_file)

  dospc_test(macfile_test ${CMAKE_CURRENT_LIST_DIR}/macfile_test.cpp)
  target_link_libraries(macfile_test PRIVATE keylo_macro_file)
  target_compile_definitions(macfile_test PRIVATE MACFILE_EXE="$<TARGET_FILE:macfile>")
  add_dependencies(macfile_test macfile)
endif()
