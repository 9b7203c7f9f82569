# Product search by text (till and order area) and barcode lookup over 100 000 products against bare prepared sqlite3 statements.
add_executable(product_search ${CMAKE_CURRENT_LIST_DIR}/product_search.cpp)
target_link_libraries(product_search PRIVATE vx_till vx_orders benchmark::benchmark)
