# Host cost of moving, resizing and raising windows on a full screen of them,
# and (with the front end in the build) what each step sends to a terminal.
if(TARGET windows)
  add_executable(windows_bench
    ${CMAKE_CURRENT_LIST_DIR}/windows_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../windows/tests/test_pc.cpp)
  target_link_libraries(windows_bench PRIVATE windows pc_devices benchmark::benchmark)
  if(TARGET dospc_frontend)
    target_link_libraries(windows_bench PRIVATE dospc_frontend)
    target_compile_definitions(windows_bench PRIVATE WINDOWS_BENCH_TERMINAL)
  endif()
endif()
