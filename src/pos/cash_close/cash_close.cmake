# The cash close: its controller, the values it exchanges with the back end,
# its screen and the cash breakdown.
target_sources(vx_pos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/close_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cierre_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_stamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_ticket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cierre_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desglose_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unanswered_closes.cpp
)
