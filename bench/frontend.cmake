# What the front end writes to the terminal per repaint for typical screen
# changes against a full redraw, and the host CPU it uses while the PC waits
# for a key.
add_executable(frontend_bench ${CMAKE_CURRENT_LIST_DIR}/frontend_bench.cpp)
target_link_libraries(frontend_bench PRIVATE dospc_frontend benchmark::benchmark_main)
if(TARGET shell)
  target_link_libraries(frontend_bench PRIVATE shell pc_exe_image)
  target_compile_definitions(frontend_bench PRIVATE FRONTEND_BENCH_SHELL)
endif()
