# The checkout: customer choice, payment entry, the commit of the sale and
# the checkout screen.
target_sources(vx_pos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/shipping_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_out_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/customer_book.cpp
  ${CMAKE_CURRENT_LIST_DIR}/payment_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sale_commit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkout_state.cpp
)
target_sources(vx_pos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/check_out_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pos_pages.cpp
)
