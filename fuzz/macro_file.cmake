# KEYLO's macro file reader and its text form on arbitrary bytes.
if("keylo" IN_LIST DOSPC_PARTS)
  dospc_fuzz(macro_file ${CMAKE_CURRENT_LIST_DIR}/macro_file_fuzz.cpp)
  target_link_libraries(fuzz_macro_file PRIVATE keylo_macro_file)
endif()
