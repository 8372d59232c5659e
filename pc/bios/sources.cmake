target_sources(pc PRIVATE bios/bios.cpp)
include(bios/system.cmake)
include(bios/keyboard.cmake)
