# -lh1- packing and unpacking of several MB, whole processes side by side
# with the peer tools Debian ships (lhasa; the Java LHA library).
if(TARGET lzh)
  add_executable(lzh_bench ${CMAKE_CURRENT_LIST_DIR}/lzh_bench.cpp)
  target_compile_definitions(lzh_bench PRIVATE LZH_TOOL="$<TARGET_FILE:lzh>"
    JLHA_PACK="${CMAKE_SOURCE_DIR}/helpkit/tests/JlhaPack.java")
  add_dependencies(lzh_bench lzh)
endif()
