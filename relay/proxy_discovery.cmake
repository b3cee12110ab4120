# Proxy discovery: settings stores, proxy scripts and the script engine. Linked into the relay.
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)

# The settings stores alone, so the client reads its proxy from the same places.
add_library(quorix_internet_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/proxy_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp)
target_include_directories(quorix_internet_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(quorix_proxy_discovery STATIC
  ${CMAKE_CURRENT_LIST_DIR}/proxy_discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_answer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_evaluate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_redaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_natives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_resolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_script_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pac_time.cpp)
target_include_directories(quorix_proxy_discovery PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quorix_proxy_discovery PUBLIC quorix_internet_settings Threads::Threads PRIVATE PkgConfig::MOZJS)
# The engine's headers trip GCC 12's dangling-pointer and offsetof warnings.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/pac_engine.cpp ${CMAKE_CURRENT_LIST_DIR}/pac_natives.cpp
  PROPERTIES COMPILE_OPTIONS "-Wno-dangling-pointer;-Wno-invalid-offsetof")
