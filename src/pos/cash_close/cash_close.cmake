# The cash close: its controller and the values it exchanges with the back end.
target_sources(vx_pos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/close_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cierre_controller.cpp
)
