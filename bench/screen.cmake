# Cost per cell of the screen unit's cell writer, cell copy and direct
# scroll, next to plain memory copies of the same bytes.
if(TARGET screen)
  add_executable(screen_bench ${CMAKE_CURRENT_LIST_DIR}/screen_bench.cpp)
  target_link_libraries(screen_bench PRIVATE screen benchmark::benchmark_main)
endif()
