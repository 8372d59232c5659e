target_sources(pc_bios PRIVATE
  bios/keyboard_bios.cpp
  bios/keyboard_buffer.cpp
  bios/keyboard_int09.cpp
  bios/keyboard_int16.cpp
)
