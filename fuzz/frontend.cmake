# dospc's front end: the terminal key decoder with the key sequencer, and
# the command-line parser.
dospc_fuzz(terminal_keys ${CMAKE_CURRENT_LIST_DIR}/terminal_keys_fuzz.cpp)
target_link_libraries(fuzz_terminal_keys PRIVATE dospc_frontend)
dospc_fuzz(dospc_options ${CMAKE_CURRENT_LIST_DIR}/dospc_options_fuzz.cpp)
target_link_libraries(fuzz_dospc_options PRIVATE dospc_frontend)
