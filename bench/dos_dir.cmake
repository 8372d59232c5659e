# DOS directories with many files: DIR and COPY through the command interpreter.
if("shell" IN_LIST DOSPC_PARTS)
  add_executable(dos_dir_bench ${CMAKE_CURRENT_SOURCE_DIR}/dos_dir_bench.cpp)
  target_link_libraries(dos_dir_bench PRIVATE shell pc pc_exe_image benchmark::benchmark)
endif()
