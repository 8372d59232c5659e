# The command interpreter: its parsers on arbitrary text, and arbitrary
# batch files run in the PC model for a little virtual time.
if("shell" IN_LIST DOSPC_PARTS)
  dospc_fuzz(shell_parse ${CMAKE_CURRENT_LIST_DIR}/shell_parse_fuzz.cpp)
  target_link_libraries(fuzz_shell_parse PRIVATE shell)
  dospc_fuzz(shell_batch ${CMAKE_CURRENT_LIST_DIR}/shell_batch_fuzz.cpp)
  target_link_libraries(fuzz_shell_batch PRIVATE shell pc pc_exe_image)
endif()
