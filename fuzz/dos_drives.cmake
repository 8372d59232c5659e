# DOS path handling and the rule that keeps a guest path inside its drive.
dospc_fuzz(dos_path ${CMAKE_CURRENT_LIST_DIR}/dos_path_fuzz.cpp)
target_link_libraries(fuzz_dos_path PRIVATE pc)
dospc_fuzz(dos_confine ${CMAKE_CURRENT_LIST_DIR}/dos_confine_fuzz.cpp)
target_link_libraries(fuzz_dos_confine PRIVATE pc)
