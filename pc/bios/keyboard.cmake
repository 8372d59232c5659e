target_sources(pc PRIVATE bios/keyboard_bios.cpp)
