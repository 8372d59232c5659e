# KEYLO's macro file reader through the resident copy's service entry, in
# the PC model: a second start hands it an arbitrary file.
if("keylo" IN_LIST DOSPC_PARTS AND "shell" IN_LIST DOSPC_PARTS)
  dospc_fuzz(keylo_service ${CMAKE_CURRENT_LIST_DIR}/keylo_service_fuzz.cpp)
  target_link_libraries(fuzz_keylo_service PRIVATE keylo shell pc)
endif()
