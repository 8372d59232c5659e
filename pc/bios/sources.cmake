# The BIOS: system services (system.cmake) and the keyboard (keyboard.cmake).
add_library(pc_bios STATIC bios/bios.cpp)
target_link_libraries(pc_bios PUBLIC pc_devices)
include(bios/system.cmake)
include(bios/keyboard.cmake)
