# Compiling a large generated help source with the host tool's logic,
# against gzip -1 on the same source.
add_executable(hlpcomp_bench ${CMAKE_CURRENT_LIST_DIR}/hlpcomp_bench.cpp)
target_link_libraries(hlpcomp_bench PRIVATE helpc quibex_drive pc_dosapi_host benchmark::benchmark_main)
