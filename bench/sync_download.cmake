# The catalogue download of the synchronisation against bare parsing and inserts, and while the till sells.
add_executable(sync_download ${CMAKE_CURRENT_LIST_DIR}/sync_download.cpp)
target_link_libraries(sync_download PRIVATE vx_pos vx_fake_backend benchmark::benchmark)
# The VFS that times the flushes (header only).
target_include_directories(sync_download PRIVATE ${CMAKE_SOURCE_DIR}/tests)
