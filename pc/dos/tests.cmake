# Tests of DOS, its images and stand-ins.
dospc_test(pc_dos_test
  tests/dos_console_test.cpp
  tests/dos_file_test.cpp
  tests/dos_kernel_test.cpp
  tests/dos_memory_test.cpp
  tests/dos_process_test.cpp
)
target_link_libraries(pc_dos_test PRIVATE pc)
