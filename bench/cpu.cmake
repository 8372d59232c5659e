# Instructions per second of the x86 CPU on a register loop and a memory loop.
if(TARGET pc_cpu)
  add_executable(cpu_bench ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp)
  target_link_libraries(cpu_bench PRIVATE pc_cpu benchmark::benchmark_main)
endif()
