# Opening a local file in the program registered for it. Included by client/CMakeLists.txt.
add_library(velmaro_launch STATIC
    transfer/desktop_entry.cpp
    transfer/launch.cpp
    transfer/launched_program.cpp
    transfer/mime_associations.cpp
)
target_include_directories(velmaro_launch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
target_link_libraries(velmaro_launch PUBLIC velmaro_shell Qt6::Core)
