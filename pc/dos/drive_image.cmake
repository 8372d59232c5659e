# Writing native programs' executables onto the build's drive directory.
#
#   dospc_drive_exe(<FILE> PROGRAM <catalog name>
#                   [DATA_LIB <library> DATA_HEADER <header> DATA_FUNC <function>]
#                   [STACK <bytes>] [EXTRA <paragraphs>])
#
# writes ${CMAKE_BINARY_DIR}/drive/<FILE> with the host tool mkexe. With
# DATA_*, the program's initialised data is the std::vector<uint8_t> that
# <function> (declared in <header>, defined in <library>) returns.
set(DOSPC_DRIVE_DIR ${CMAKE_BINARY_DIR}/drive CACHE INTERNAL "")

function(dospc_drive_exe file)
  cmake_parse_arguments(X "" "PROGRAM;DATA_LIB;DATA_HEADER;DATA_FUNC;STACK;EXTRA" "" ${ARGN})
  string(MAKE_C_IDENTIFIER "${file}" id)
  set(out ${DOSPC_DRIVE_DIR}/${file})
  set(args ${out} --program ${X_PROGRAM})
  if(X_STACK)
    list(APPEND args --stack ${X_STACK})
  endif()
  if(X_EXTRA)
    list(APPEND args --extra ${X_EXTRA})
  endif()
  set(deps mkexe)
  set(pre "")
  if(X_DATA_FUNC)
    set(gen ${CMAKE_BINARY_DIR}/drive_data/${id}.cpp)
    file(WRITE ${gen}.in
      "#include \"${X_DATA_HEADER}\"\n#include <cstdio>\n#include <cstdint>\n#include <vector>\n"
      "int main(int argc, char** argv) {\n  if (argc < 2) return 2;\n"
      "  const std::vector<uint8_t> bytes = ${X_DATA_FUNC}();\n"
      "  std::FILE* f = std::fopen(argv[1], \"wb\");\n  if (!f) return 1;\n"
      "  std::fwrite(bytes.data(), 1, bytes.size(), f);\n  return std::fclose(f) == 0 ? 0 : 1;\n}\n")
    configure_file(${gen}.in ${gen} COPYONLY)
    add_executable(drive_data_${id} ${gen})
    target_link_libraries(drive_data_${id} PRIVATE ${X_DATA_LIB})
    set(data ${CMAKE_BINARY_DIR}/drive_data/${id}.bin)
    set(pre COMMAND drive_data_${id} ${data})
    list(APPEND args --data ${data})
    list(APPEND deps drive_data_${id})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOSPC_DRIVE_DIR}
    ${pre}
    COMMAND mkexe ${args}
    DEPENDS ${deps}
    COMMENT "Writing drive executable ${file}")
  add_custom_target(drive_${id} ALL DEPENDS ${out})
endfunction()
