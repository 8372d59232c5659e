# Rewriting a large executable with both builds of the relocation tool as
# whole processes, against cp copying the same file.
if(TARGET quibex AND TARGET quibex-keep)
  find_program(QUIBEX_BENCH_FASM fasm)
  add_executable(quibex_bench ${CMAKE_CURRENT_LIST_DIR}/quibex_bench.cpp)
  target_link_libraries(quibex_bench PRIVATE benchmark::benchmark_main)
  target_compile_definitions(quibex_bench PRIVATE
    QUIBEX_BENCH_FASM="${QUIBEX_BENCH_FASM}"
    QUIBEX_BENCH_SAMPLES="${CMAKE_SOURCE_DIR}/reloc/samples"
    QUIBEX_EXE="$<TARGET_FILE:quibex>" QUIBEX_KEEP_EXE="$<TARGET_FILE:quibex-keep>"
  )
  add_dependencies(quibex_bench quibex quibex-keep)
endif()
