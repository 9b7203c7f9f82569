# Tests of the new-customer form page.
vx_add_test(till till_customer_form_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/clientes_form_test.cpp
  LIBS vx_till vx_fake_backend
)

vx_add_screenshots(SOURCES ${CMAKE_CURRENT_LIST_DIR}/customer_form_screens.cpp LIBS vx_till)
