target_sources(pc PRIVATE
  devices/devices.cpp
  devices/pit.cpp
  devices/speaker.cpp
  devices/video_card.cpp
)
