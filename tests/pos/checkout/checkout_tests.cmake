# Tests of the checkout: customer choice, payment entry and the commit of a sale.
vx_add_test(pos pos_checkout_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/checkout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sale_commit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sale_golden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/check_out_screen_test.cpp
  LIBS vx_pos vx_fake_printer)
target_compile_definitions(pos_checkout_tests PRIVATE VX_POS_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
vx_add_screenshots(SOURCES ${CMAKE_CURRENT_LIST_DIR}/checkout_screens.cpp LIBS vx_pos)
