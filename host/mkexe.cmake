# mkexe: writes native programs' executable images (see pc/dos/drive_image.cmake).
add_executable(mkexe ${CMAKE_CURRENT_LIST_DIR}/mkexe.cpp)
target_link_libraries(mkexe PRIVATE pc_exe_image)
