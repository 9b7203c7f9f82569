# One product's picture in a cart line's box, shape by shape (thin, huge, lying, cut short, no picture, camera photos): the resident memory it adds at its peak and its time, each in a process of its own.
add_executable(picture_shapes ${CMAKE_CURRENT_LIST_DIR}/picture_shapes.cpp)
target_include_directories(picture_shapes PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(picture_shapes PRIVATE vx_ui)
