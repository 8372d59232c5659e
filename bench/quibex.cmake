# Rewriting a large executable with both builds of the relocation tool,
# against plain copies of the same file.
find_program(QUIBEX_BENCH_FASM fasm)
add_executable(quibex_bench ${CMAKE_CURRENT_LIST_DIR}/quibex_bench.cpp)
target_link_libraries(quibex_bench PRIVATE reloc_tool quibex_drive pc_dosapi_host benchmark::benchmark_main)
target_compile_definitions(quibex_bench PRIVATE
  QUIBEX_BENCH_FASM="${QUIBEX_BENCH_FASM}"
  QUIBEX_BENCH_SAMPLES="${CMAKE_SOURCE_DIR}/reloc/samples"
)
