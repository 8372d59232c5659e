# DOS: kernel, memory, drives and files, console, processes.
add_library(pc_dos STATIC
  dos/arena.cpp
  dos/console.cpp
  dos/critical_error.cpp
  dos/beneath.cpp
  dos/drives.cpp
  dos/fcb_files.cpp
  dos/fcb_names.cpp
  dos/fcb_search.cpp
  dos/kernel.cpp
  dos/process.cpp
  dos/search.cpp
  dos/services_dir.cpp
  dos/services_disk.cpp
  dos/services_file.cpp
  dos/services_handles.cpp
  dos/services_memory.cpp
  dos/services_country.cpp
  dos/services_open.cpp
  dos/services_system.cpp
)
target_link_libraries(pc_dos PUBLIC pc_program pc_core)
