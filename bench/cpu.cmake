# Instructions per second of the x86 CPU on a register loop and a memory loop.
if(TARGET pc_cpu)
  add_executable(cpu_bench ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp)
  target_link_libraries(cpu_bench PRIVATE pc_cpu benchmark::benchmark_main)
endif()

# x86 code in the machine: INT 21h against a native call, and the share of a
# core a real-clock PC costs under an idle and a busy-polling program.
if(TARGET pc_cpu)
  add_executable(x86_bench ${CMAKE_CURRENT_LIST_DIR}/x86_bench.cpp)
  target_link_libraries(x86_bench PRIVATE pc pc_cpu benchmark::benchmark_main)
endif()
