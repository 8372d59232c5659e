# Host tool lzh: create, list, test and extract LZH archives (level 0,
# stored and -lh1- members), also the archive part of a self-extractor.
add_executable(lzh
  ${CMAKE_CURRENT_LIST_DIR}/lzh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzh_files.cpp
)
target_link_libraries(lzh PRIVATE helpkit_archive)
