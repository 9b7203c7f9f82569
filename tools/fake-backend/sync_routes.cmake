# The synchronisation's endpoints of the fake back end.
target_sources(vx_fake_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sync_routes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync_routes.h
)
