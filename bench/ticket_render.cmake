# Rendering a 200-line sale ticket to ESC/POS against plain string concatenation of its lines.
add_executable(ticket_render ${CMAKE_CURRENT_LIST_DIR}/ticket_render.cpp)
target_link_libraries(ticket_render PRIVATE vx_printing benchmark::benchmark)
