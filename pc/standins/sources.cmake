# Stand-ins for the drivers and resident programs that programs look for.
add_library(pc_standins STATIC
  standins/ems_driver.cpp
  standins/mouse_driver.cpp
  standins/print_spooler.cpp
  standins/standins.cpp
)
target_link_libraries(pc_standins PUBLIC pc_dos)
