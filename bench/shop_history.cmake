# A shop's history (none, one year, five with HISTORY_YEARS=5): a sale's steps, the home list, the cash close, the
# cycle's uploads, the order area's login, dashboard and customer search, and the start, against no history.
add_executable(shop_history ${CMAKE_CURRENT_LIST_DIR}/shop_history.cpp)
target_link_libraries(shop_history PRIVATE vx_shell vx_fake_backend benchmark::benchmark)
target_include_directories(shop_history PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(shop_history PRIVATE -Wno-missing-field-initializers)
