# quorix_add_test(NAME SOURCES src... [LIBS lib...] [QT] [GUI] [BROWSER] [LOCK name...] [TIMEOUT s]
#                 [LABELS l...])
# One executable per test file. QT tests run guiless or, with GUI, on the offscreen platform.
# BROWSER marks a test that runs the embedded browser engine, in its own process or in the
# client it starts. LOCK serialises tests that need a fixed port (the relay's 1501) or
# another shared resource.
function(quorix_add_test name)
  cmake_parse_arguments(T "QT;GUI;BROWSER" "TIMEOUT" "SOURCES;LIBS;LOCK;LABELS" ${ARGN})
  if(T_BROWSER AND NOT QUORIX_FULL_SUITE)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quorix_test_support)
  if(T_QT OR T_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QUORIX_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" "QUORIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_BROWSER AND QUORIX_SANITIZE)
    # The browser engine's own allocator frees with another size than it allocated; that
    # report is about the engine, not about this program, and stops every such test.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
  endif()
  if(T_LOCK)
    # Tests that share a lock run one after another. Without timings of an earlier run,
    # CTest starts the costliest tests first: these start first, so their chain runs beside
    # the other tests rather than after them.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCK}" COST 1000)
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
