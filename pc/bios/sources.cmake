target_sources(pc PRIVATE bios/bios.cpp)
