dospc_test(pc_devices_test
  tests/devices_pit_test.cpp
  tests/video_bios_test.cpp
  tests/timer_bios_test.cpp
  tests/devices_video_test.cpp
)
target_link_libraries(pc_devices_test PRIVATE pc)

# The screen unit's detection on each configured machine.
if("screen" IN_LIST DOSPC_PARTS)
  dospc_test(pc_video_detect_test tests/video_detect_test.cpp)
  target_link_libraries(pc_video_detect_test PRIVATE pc screen)
endif()
