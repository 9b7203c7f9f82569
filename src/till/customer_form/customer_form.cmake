# The new-customer form page that the checkout opens.
target_sources(vx_till PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clientes_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/customer_form_pages.cpp
)
