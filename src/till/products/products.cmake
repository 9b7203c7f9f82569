# Product lists, search and detail of the till.
target_sources(vx_till PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/category.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_catalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_product_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_product_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warehouse_stock.cpp
)
