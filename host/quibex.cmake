# Host tools quibex and quibex-keep: both builds of the relocation tool on
# the current host directory.
add_library(quibex_drive STATIC ${CMAKE_CURRENT_LIST_DIR}/quibex_drive.cpp)
target_link_libraries(quibex_drive PUBLIC pc_dosapi_host)

foreach(tool quibex quibex-keep)
  add_executable(${tool} ${CMAKE_CURRENT_LIST_DIR}/quibex.cpp)
  target_link_libraries(${tool} PRIVATE reloc_tool quibex_drive pc_dosapi_host)
endforeach()
target_compile_definitions(quibex PRIVATE QUIBEX_KEEP_BUILD=0)
target_compile_definitions(quibex-keep PRIVATE QUIBEX_KEEP_BUILD=1)
