# mkexe: writes a native program's executable image from the command line (the
# build writes the drive's images itself, see cmake/programs.cmake).
add_executable(mkexe ${CMAKE_CURRENT_LIST_DIR}/mkexe.cpp)
target_link_libraries(mkexe PRIVATE pc_exe_image)
