# The catalogue download of the synchronisation against bare parsing and inserts.
add_executable(sync_download ${CMAKE_CURRENT_LIST_DIR}/sync_download.cpp)
target_link_libraries(sync_download PRIVATE vx_backend vx_fake_backend benchmark::benchmark)
