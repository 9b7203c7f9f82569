# Tests of the background synchronisation, named "backend.sync.<Suite>.<Case>".
vx_add_test(backend.sync backend_sync_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sync_texts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_payloads_test.cpp
  LIBS vx_backend
)
