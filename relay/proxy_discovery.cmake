# Proxy discovery: settings stores and proxy scripts. Linked into the relay.
add_library(quorix_proxy_discovery STATIC
  ${CMAKE_CURRENT_LIST_DIR}/proxy_discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy_settings.cpp)
target_include_directories(quorix_proxy_discovery PUBLIC ${CMAKE_CURRENT_LIST_DIR})
