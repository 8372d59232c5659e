# Devices: timer, speaker, keyboard controller, video adapters.
add_library(pc_devices STATIC
  devices/devices.cpp
  devices/kbc.cpp
  devices/pit.cpp
  devices/speaker.cpp
  devices/video_card.cpp
)
target_link_libraries(pc_devices PUBLIC pc_core pc_abi pc_program)
