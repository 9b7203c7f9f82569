# Tests of the cash close; back-end calls go over HTTP to the fake back end.
vx_add_test(pos pos_cash_close_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/close_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cierre_controller_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cierre_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cierre_quit_test.cpp
  LIBS vx_pos vx_shell vx_fake_backend vx_fake_printer)
vx_add_screenshots(SOURCES ${CMAKE_CURRENT_LIST_DIR}/cash_close_screens.cpp LIBS vx_pos vx_fake_backend)
