# The archive reader on arbitrary bytes.
dospc_fuzz(lzh_archive ${CMAKE_CURRENT_LIST_DIR}/lzh_archive_fuzz.cpp)
target_link_libraries(fuzz_lzh_archive PRIVATE helpkit_archive)
