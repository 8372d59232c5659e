# The help compiler on arbitrary sources, and the help file reader on
# arbitrary files.
dospc_fuzz(helpc_source ${CMAKE_CURRENT_LIST_DIR}/helpc_source_fuzz.cpp)
target_link_libraries(fuzz_helpc_source PRIVATE helpc pc_mem_file_api)
dospc_fuzz(helpc_file ${CMAKE_CURRENT_LIST_DIR}/helpc_file_fuzz.cpp)
target_link_libraries(fuzz_helpc_file PRIVATE helpc)
