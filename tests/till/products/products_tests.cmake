# Tests of the till's product lists, search and detail.
vx_add_test(till till_product_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/product_lists_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_product_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_screens_test.cpp
  LIBS vx_till vx_fake_backend
)

vx_add_screenshots(SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_screens.cpp LIBS vx_till)
