target_sources(pc_bios PRIVATE
  bios/system_bios.cpp
  bios/rom_bios.cpp
  bios/equipment_bios.cpp
  bios/timer_bios.cpp
  bios/disk_bios.cpp
  bios/video_bios.cpp
  bios/video_modes.cpp
  bios/video_text.cpp
  bios/video_ega.cpp
)
