# Tests of DOS, its images, the INT 21h file API and the stand-ins.
dospc_test(pc_dos_test
  tests/dos_console_test.cpp
  tests/dos_drive_test.cpp
  tests/dos_fcb_test.cpp
  tests/dos_ioctl_test.cpp
  tests/dos_file_api_test.cpp
  tests/dos_file_test.cpp
  tests/dos_kernel_test.cpp
  tests/dos_memory_test.cpp
  tests/dos_misc_test.cpp
  tests/dos_process_test.cpp
  tests/dos_program_heap_test.cpp
  tests/dos_standins_test.cpp
  tests/dos_tables_test.cpp
  tests/dos_x86_test.cpp
)
target_link_libraries(pc_dos_test PRIVATE pc pc_dosapi_dos)

# A test program's image, written as the build writes the drive's (but beside
# it: no PC has the program); a real DOS (DOSBox) runs its stub.
add_library(pc_dos_test_image_data STATIC dos/test_image_data.cpp)
set(PC_DOS_TEST_IMAGE_DIR ${CMAKE_BINARY_DIR}/test-images)
file(REMOVE ${DOSPC_DRIVE_DIR}/DOSTEST.EXE)  # where earlier builds put it
dospc_drive_exe(DOSTEST.EXE PROGRAM DOSTEST DATA_LIB pc_dos_test_image_data
                DATA_HEADER pc/dos/test_image_data.h DATA_FUNC pc::dos::TestImageData
                DIR ${PC_DOS_TEST_IMAGE_DIR})
dospc_test(pc_dos_image_test tests/dos_image_test.cpp)
target_link_libraries(pc_dos_image_test PRIVATE pc_exe_image pc_dos_test_image_data)
target_compile_definitions(pc_dos_image_test PRIVATE DOSPC_TEST_IMAGE_DIR="${PC_DOS_TEST_IMAGE_DIR}")
add_dependencies(pc_dos_image_test drive_DOSTEST_EXE)
