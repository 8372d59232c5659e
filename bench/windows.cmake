# Host cost of moving, resizing and raising windows on a full screen of them.
if(TARGET windows)
  add_executable(windows_bench
    ${CMAKE_CURRENT_LIST_DIR}/windows_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../windows/tests/test_pc.cpp)
  target_link_libraries(windows_bench PRIVATE windows benchmark::benchmark)
endif()
