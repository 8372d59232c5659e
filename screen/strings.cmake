# String and path routines: a unit of its own, linked alone by the help
# compiler and with the rest of the library by the other programs.
add_library(screen_strings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
)

dospc_test(screen_strings_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/strings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/strings_paths_test.cpp
)
target_link_libraries(screen_strings_test PRIVATE screen_strings)
