# dospc, the front end: the library of its parts, the executable, its tests.
add_library(dospc_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frontend/ansi_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/asciicast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/console_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/drive_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/key_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/key_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/machine_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/repaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/run_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/screen_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/screen_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/viewport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/screen_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/screen_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/terminal_loop.cpp
)
find_package(ZLIB REQUIRED)
target_link_libraries(dospc_frontend PUBLIC pc PRIVATE ZLIB::ZLIB)

add_executable(dospc ${CMAKE_CURRENT_LIST_DIR}/dospc_main.cpp)
target_link_libraries(dospc PRIVATE dospc_frontend)
target_compile_definitions(dospc PRIVATE
  DOSPC_VERSION="0.1"
  DOSPC_DEFAULT_DRIVE="${CMAKE_BINARY_DIR}/drive")
# Every program the build declares with dospc_program().
dospc_link_programs(dospc)

dospc_test(dospc_frontend_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_clipboard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_drive_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_headless_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_picture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_repaint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_session_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_viewport_test.cpp
)
find_package(PNG REQUIRED)
target_link_libraries(dospc_frontend_test PRIVATE dospc_frontend pc_exe_image PNG::PNG)
target_compile_definitions(dospc_frontend_test PRIVATE DOSPC_BINARY="$<TARGET_FILE:dospc>")
add_dependencies(dospc_frontend_test dospc)
if("shell" IN_LIST DOSPC_PARTS)
  target_compile_definitions(dospc_frontend_test PRIVATE DOSPC_WITH_SHELL)
endif()

# dospc itself, run as a person runs it: headless with files out, and in a
# terminal (tmux) with keys in and the pane out.
dospc_test(dospc_run_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/dospc_headless_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/dospc_pty_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/dospc_tmux_test.cpp
)
target_compile_definitions(dospc_run_test PRIVATE DOSPC_BINARY="$<TARGET_FILE:dospc>")
target_link_libraries(dospc_run_test PRIVATE pc_exe_image)
if("shell" IN_LIST DOSPC_PARTS)
  target_compile_definitions(dospc_run_test PRIVATE DOSPC_WITH_SHELL)
endif()
add_dependencies(dospc_run_test dospc)
dospc_test(dospc_drives_test ${CMAKE_CURRENT_LIST_DIR}/tests/dospc_drives_test.cpp)
target_compile_definitions(dospc_drives_test PRIVATE DOSPC_BINARY="$<TARGET_FILE:dospc>"
                           DOSPC_DRIVE_DIR="${CMAKE_BINARY_DIR}/drive")
if("shell" IN_LIST DOSPC_PARTS)
  target_compile_definitions(dospc_drives_test PRIVATE DOSPC_WITH_SHELL)
endif()
add_dependencies(dospc_drives_test dospc)
add_executable(dospc_probe ${CMAKE_CURRENT_LIST_DIR}/tests/dospc_probe.cpp)
target_link_libraries(dospc_probe PRIVATE dospc_frontend)
target_compile_definitions(dospc_run_test PRIVATE DOSPC_PROBE="$<TARGET_FILE:dospc_probe>")
add_dependencies(dospc_run_test dospc_probe)
