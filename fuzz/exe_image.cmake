# The executable image reader that DOS's loader uses, on arbitrary files.
dospc_fuzz(exe_image ${CMAKE_CURRENT_LIST_DIR}/exe_image_fuzz.cpp)
target_link_libraries(fuzz_exe_image PRIVATE pc_exe_image)
