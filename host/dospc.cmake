# dospc, the front end: the library of its parts, the executable, its tests.
add_library(dospc_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frontend/ansi_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/key_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/key_sequencer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/repaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/screen_reader.cpp
)
target_link_libraries(dospc_frontend PUBLIC pc)

dospc_test(dospc_frontend_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/frontend_repaint_test.cpp
)
target_link_libraries(dospc_frontend_test PRIVATE dospc_frontend)
