# Probes: small programs for a real DOS, assembled by fasm, run in the PC
# with the command interpreter and compared with their expected lines (and,
# where DOSBox is installed, with what DOSBox prints).
if(NOT TARGET pc_cpu OR NOT "shell" IN_LIST DOSPC_PARTS)
  return()
endif()
find_program(X86_FASM fasm)
find_program(X86_DOSBOX dosbox)
if(NOT X86_FASM)
  message(STATUS "fasm not found: the x86 probes are not built")
  return()
endif()

set(probe_src ${CMAKE_CURRENT_LIST_DIR}/tests/probes)
set(probe_bin ${CMAKE_CURRENT_BINARY_DIR}/probes)
set(probe_images)
file(GLOB probe_includes CONFIGURE_DEPENDS ${probe_src}/*.inc)
# NAME.asm -> IMAGE
foreach(pair cpu:CPU.COM dos:DOS.COM psp:PSP.COM exec:EXEC.COM child:CHILD.COM
    tsr:TSR.COM tsrchk:TSRCHK.COM cpuid:CPUID.COM fcb:FCB.COM
    load:LOAD.COM ovl:OVL.BIN ovlexe:OVLEXE.EXE ioctl:IOCTL.COM
    keys:KEYS.COM idlework:IDLEWORK.COM misc:MISC.COM
    poll:POLL.COM tables:TABLES.COM newpsp:NEWPSP.COM
    fcbdev:FCBDEV.COM)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 image)
  add_custom_command(OUTPUT ${probe_bin}/${image}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${probe_bin}
    COMMAND ${X86_FASM} ${probe_src}/${name}.asm ${probe_bin}/${image} > /dev/null
    DEPENDS ${probe_src}/${name}.asm ${probe_includes}
    COMMENT "Assembling the x86 probe ${image}")
  list(APPEND probe_images ${probe_bin}/${image})
endforeach()
add_custom_target(x86_probes DEPENDS ${probe_images})
# Where the images are, for tests of other folders that run them (KEYS.COM:
# a program the resident programs pop up over).
set_target_properties(x86_probes PROPERTIES PROBE_DIR ${probe_bin})

dospc_test(pc_probe_test cpu/tests/probe_test.cpp)
target_link_libraries(pc_probe_test PRIVATE pc shell)
target_compile_definitions(pc_probe_test PRIVATE
  X86_PROBE_SRC="${probe_src}" X86_PROBE_BIN="${probe_bin}" X86_DOSBOX="${X86_DOSBOX}")
add_dependencies(pc_probe_test x86_probes)
