# Camera photos of 12 megapixels in the till's search cards (a catalogue cycle's reload of 20) and the order area's products list (a page of 30): the UI thread's longest hold and the memory added.
add_executable(camera_pictures ${CMAKE_CURRENT_LIST_DIR}/camera_pictures.cpp)
target_link_libraries(camera_pictures PRIVATE vx_till vx_orders benchmark::benchmark)
