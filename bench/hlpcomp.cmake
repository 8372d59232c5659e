# The help compiler and the help file dump as whole processes on the sample
# help source repeated to about 30 MB, against gzip -1 and gzip -dc on it.
if(TARGET hlpcomp AND TARGET hlpdump)
  add_executable(hlpcomp_bench ${CMAKE_CURRENT_LIST_DIR}/hlpcomp_bench.cpp)
  target_link_libraries(hlpcomp_bench PRIVATE benchmark::benchmark_main)
  target_compile_definitions(hlpcomp_bench PRIVATE
    HLPCOMP_EXE="$<TARGET_FILE:hlpcomp>" HLPDUMP_EXE="$<TARGET_FILE:hlpdump>"
    HELPC_SAMPLES="${CMAKE_SOURCE_DIR}/helpc/samples")
  add_dependencies(hlpcomp_bench hlpcomp hlpdump)
endif()
