# CPU use of a real-time guest that waits for a key.
add_executable(harness_bench ${CMAKE_CURRENT_SOURCE_DIR}/harness_bench.cpp)
target_link_libraries(harness_bench PRIVATE pc benchmark::benchmark)
