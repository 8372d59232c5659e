dospc_test(pc_devices_test
  tests/devices_pit_test.cpp
  tests/video_bios_test.cpp
  tests/timer_bios_test.cpp
  tests/devices_video_test.cpp
)
target_link_libraries(pc_devices_test PRIVATE pc)
