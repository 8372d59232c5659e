# Host tools hlpcomp (the help compiler on the host's files) and hlpdump (a
# help file shown as text).
add_executable(hlpcomp ${CMAKE_CURRENT_LIST_DIR}/hlpcomp.cpp)
target_link_libraries(hlpcomp PRIVATE helpc pc_dosapi_host Threads::Threads)

add_executable(hlpdump ${CMAKE_CURRENT_LIST_DIR}/hlpdump.cpp)
target_link_libraries(hlpdump PRIVATE helpc pc_dosapi_host Threads::Threads)

dospc_test(hlpcomp_tool_test ${CMAKE_CURRENT_LIST_DIR}/hlpcomp_test.cpp)
target_link_libraries(hlpcomp_tool_test PRIVATE helpc pc_mem_file_api)
target_compile_definitions(hlpcomp_tool_test PRIVATE
  HLPCOMP_EXE="$<TARGET_FILE:hlpcomp>" HLPDUMP_EXE="$<TARGET_FILE:hlpdump>")
add_dependencies(hlpcomp_tool_test hlpcomp hlpdump)
