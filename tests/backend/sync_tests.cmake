# Tests of the background synchronisation, named "backend.sync.<Suite>.<Case>".
vx_add_test(backend.sync backend_sync_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sync_texts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_payloads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_cycle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_upload_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_lifecycle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_download_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_session_change_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_full_disk_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_quit_test.cpp
  LIBS vx_backend vx_shell vx_fake_backend
)
# Rows are written with designated initializers that leave the other columns at their defaults.
target_compile_options(backend_sync_tests PRIVATE -Wno-missing-field-initializers)
