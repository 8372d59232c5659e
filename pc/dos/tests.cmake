# Tests of DOS, its images and stand-ins; the test program's image on the build's drive.
dospc_test(pc_dos_test
  tests/dos_kernel_test.cpp
)
target_link_libraries(pc_dos_test PRIVATE pc)
