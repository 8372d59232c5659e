# The command interpreter: nested IFs of a batch file and the lines of a loop.
if("shell" IN_LIST DOSPC_PARTS)
  add_executable(shell_bench ${CMAKE_CURRENT_SOURCE_DIR}/shell_bench.cpp)
  target_link_libraries(shell_bench PRIVATE shell pc pc_exe_image benchmark::benchmark)
endif()
