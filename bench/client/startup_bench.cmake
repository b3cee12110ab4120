# Start-up time and memory of the real client under Xvfb (built with the GUI tests' rig).
if(TARGET Velmaro)
  add_executable(bench_client_startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(bench_client_startup PRIVATE quorix_gui_rig)
  target_compile_definitions(bench_client_startup PRIVATE QUORIX_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                             QUORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(bench_client_startup Velmaro Quorix_net devserver)
endif()
