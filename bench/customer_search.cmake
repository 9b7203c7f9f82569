# The order area's customer search over 10 000 customers, a keystroke typed to the list painted, against a bare prepared sqlite3 statement.
add_executable(customer_search ${CMAKE_CURRENT_LIST_DIR}/customer_search.cpp)
target_link_libraries(customer_search PRIVATE vx_orders benchmark::benchmark)
