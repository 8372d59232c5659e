# Conversion warnings, turned on folder by folder as each folder is mended.
#
#   dospc_conversion_warnings(<target>...)   those targets
#   dospc_conversion_warnings(FOLDER)        every target the calling folder
#                                            and its subfolders define up to
#                                            the call (call it last)
#
# The warnings build (DOSPC_WERROR) then compiles those targets with
# -Wconversion -Wsign-conversion: an implicit conversion that may change a
# value (narrowing, or a signed value taken as unsigned) fails the build.
# Other builds are left as they are. GCC and clang both know the flags.
function(dospc_conversion_warnings)
  if(NOT DOSPC_WERROR)
    return()
  endif()
  set(targets ${ARGN})
  if(ARGN STREQUAL "FOLDER")
    set(targets "")
    set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    while(folders)
      list(POP_FRONT folders folder)
      get_property(here DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
      get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
      list(APPEND targets ${here})
      list(APPEND folders ${below})
    endwhile()
  endif()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
    endif()
  endforeach()
endfunction()
