# DOS buffered line input (function 0Ah) on arbitrary keys and buffer sizes.
dospc_fuzz(dos_line_input ${CMAKE_CURRENT_LIST_DIR}/dos_line_input_fuzz.cpp)
target_link_libraries(fuzz_dos_line_input PRIVATE pc)
