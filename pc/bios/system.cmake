target_sources(pc PRIVATE bios/system_bios.cpp)
