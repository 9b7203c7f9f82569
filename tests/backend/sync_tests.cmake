# Tests of the background synchronisation, named "backend.sync.<Suite>.<Case>".
vx_add_test(backend.sync backend_sync_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sync_payloads_test.cpp
  LIBS vx_backend
)
# Built once the HTTP client and the table layer are in.
set(VX_SYNC_PENDING_TESTS ${CMAKE_CURRENT_LIST_DIR}/sync_texts_test.cpp)
