# Included by the main build: builds the fuzz project with clang and runs each fuzzer
# as a test for a fixed number of inputs or a fixed time, whichever ends first (scripts/fuzz
# runs them for 1,000,000 inputs each).
find_program(QUORIX_CLANGXX clang++)
if(NOT QUORIX_CLANGXX OR QUORIX_SANITIZE)
  return()
endif()

include(ExternalProject)
set(QUORIX_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(quorix_fuzzers
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${QUORIX_FUZZ_BIN}
  CMAKE_ARGS -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=${QUORIX_CLANGXX}
             -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

set(QUORIX_FUZZ_RUNS 200000 CACHE STRING "inputs each fuzzer runs as a test")
set(QUORIX_FUZZ_SECONDS 45 CACHE STRING "the most seconds each fuzzer runs as a test")
get_filename_component(QUORIX_ROOT ${CMAKE_SOURCE_DIR} ABSOLUTE)
function(quorix_add_fuzzer name)
  cmake_parse_arguments(F "QT" "" "SOURCES;INCLUDES;DEFINES" ${ARGN})
  foreach(src ${F_SOURCES})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${QUORIX_ROOT}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${name}: no source ${src}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${QUORIX_FUZZ_BIN}/corpus-${name})
  add_test(NAME ${name}
           COMMAND ${QUORIX_FUZZ_BIN}/${name} -runs=${QUORIX_FUZZ_RUNS}
                   -max_total_time=${QUORIX_FUZZ_SECONDS} -max_len=4096 -seed=1
                   -rss_limit_mb=2048 -print_final_stats=0 ${QUORIX_FUZZ_BIN}/corpus-${name})
  # Each keeps a processor busy for its whole run: not beside the window walks (tests/gui).
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS fuzz RESOURCE_LOCK busy_processor)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/fuzzers.cmake)
