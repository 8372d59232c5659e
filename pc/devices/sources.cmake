target_sources(pc PRIVATE devices/devices.cpp)
