# The relocation tool on arbitrary executables, arguments and failing calls.
dospc_fuzz(quibex ${CMAKE_CURRENT_LIST_DIR}/quibex_fuzz.cpp)
target_link_libraries(fuzz_quibex PRIVATE reloc_tool pc_mem_file_api)
