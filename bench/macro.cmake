# Host cost of an INT 16h read through the macro engine's hook against the
# BIOS alone, of the hook's trigger scan against a plain scan of 100 words,
# and of the macro editor per key press on short and long lists.
if(TARGET macro)
  add_executable(macro_bench ${CMAKE_CURRENT_LIST_DIR}/macro_bench.cpp)
  target_link_libraries(macro_bench PRIVATE macro pc benchmark::benchmark)
endif()
