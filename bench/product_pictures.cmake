# The order area's products list: a page of 30 rows with large photos, from the customer chosen to the rows painted, and what it adds to memory.
add_executable(product_pictures ${CMAKE_CURRENT_LIST_DIR}/product_pictures.cpp)
target_link_libraries(product_pictures PRIVATE vx_orders benchmark::benchmark)
