target_sources(pc PRIVATE dos/dos.cpp)
