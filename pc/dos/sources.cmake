# DOS: kernel, memory, drives and files, console, processes.
target_sources(pc PRIVATE
  dos/arena.cpp
  dos/console.cpp
  dos/critical_error.cpp
  dos/drives.cpp
  dos/kernel.cpp
  dos/process.cpp
  dos/program.cpp
  dos/program_catalog.cpp
  dos/services_dir.cpp
  dos/services_file.cpp
  dos/services_memory.cpp
  dos/services_system.cpp
  standins/ems_driver.cpp
  standins/mouse_driver.cpp
  standins/print_spooler.cpp
  standins/standins.cpp
)

# The program heap, which programs use without the DOS kernel.
add_library(pc_program_heap STATIC dos/program_heap.cpp)
target_link_libraries(pc_program_heap PUBLIC pc_core)
target_link_libraries(pc PUBLIC pc_program_heap)

# Executable images (shared by the loader, the build's drive images and the host tool mkexe).
add_library(pc_exe_image STATIC dos/exe_image.cpp)
target_link_libraries(pc PUBLIC pc_exe_image)

# The INT 21h implementation of the DOS file API for console programs.
add_library(pc_dosapi_dos STATIC dosapi/dos_file_api.cpp)
target_link_libraries(pc_dosapi_dos PUBLIC pc)
