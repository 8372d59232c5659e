# Host tools quibex and quibex-keep: both builds of the relocation tool on
# the host's files.
foreach(tool quibex quibex-keep)
  add_executable(${tool} ${CMAKE_CURRENT_LIST_DIR}/quibex.cpp)
  target_link_libraries(${tool} PRIVATE reloc_tool pc_dosapi_host)
endforeach()
target_compile_definitions(quibex PRIVATE QUIBEX_KEEP_BUILD=0)
target_compile_definitions(quibex-keep PRIVATE QUIBEX_KEEP_BUILD=1)
