# Start-up: the desktop program's start to its first painted frame against a bare Qt window program.
add_executable(startup_program ${CMAKE_CURRENT_LIST_DIR}/startup_program.cpp ${CMAKE_CURRENT_LIST_DIR}/first_frame_probe.h)
target_link_libraries(startup_program PRIVATE vx_runner_core appcore)
add_executable(startup_bare_window ${CMAKE_CURRENT_LIST_DIR}/startup_bare_window.cpp ${CMAKE_CURRENT_LIST_DIR}/first_frame_probe.h)
target_link_libraries(startup_bare_window PRIVATE Qt6::Widgets)
add_executable(startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(startup PRIVATE Qt6::Core)
add_dependencies(startup startup_program startup_bare_window)
