# The include check: every build and every test run checks that the
# sources' includes follow the layers of tools/layers.txt.
add_executable(include_check ${CMAKE_CURRENT_LIST_DIR}/include_check.cpp)
add_custom_target(include_check_run ALL
  COMMAND include_check ${CMAKE_SOURCE_DIR}
  COMMENT "Checking the includes against tools/layers.txt"
  VERBATIM)
add_test(NAME include_check COMMAND include_check ${CMAKE_SOURCE_DIR})
