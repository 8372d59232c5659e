# Gives a test the CPU's probe images (pc/cpu/tests/probes, assembled by
# fasm): X86_PROBE_BIN names their folder and they are built before the
# test. Runs when the whole tree has been read, so folder order does not
# matter. Without them (no fasm, no CPU) X86_PROBE_BIN is empty and the test
# skips.
function(dospc_use_x86_probes target)
  # The deferred call's arguments are read when it runs: put the name in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _dospc_use_x86_probes [[${target}]])")
endfunction()

function(_dospc_use_x86_probes target)
  set(dir "")
  if(TARGET x86_probes)
    get_target_property(dir x86_probes PROBE_DIR)
    add_dependencies(${target} x86_probes)
  endif()
  target_compile_definitions(${target} PRIVATE X86_PROBE_BIN="${dir}")
endfunction()
