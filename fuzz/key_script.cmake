# The harness's key-script parser on arbitrary scripts.
dospc_fuzz(key_script ${CMAKE_CURRENT_LIST_DIR}/key_script_fuzz.cpp)
target_link_libraries(fuzz_key_script PRIVATE pc_abi)
