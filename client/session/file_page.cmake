# The file page: navigation and transfer progress (QtCore) apart from the file list and
# progress bar widgets. Included by client/CMakeLists.txt.
add_library(velmaro_file_navigation STATIC
    session/file_navigator.cpp
    session/transfer_progress.cpp
)
target_include_directories(velmaro_file_navigation PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}/session ${CMAKE_CURRENT_SOURCE_DIR}/player ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
target_link_libraries(velmaro_file_navigation PUBLIC velmaro_session)
set_target_properties(velmaro_file_navigation PROPERTIES AUTOMOC ON)

add_library(velmaro_file_page STATIC
    session/file_list_icons.cpp
    session/file_list_proxy.cpp
    session/file_list_view.cpp
    session/file_list_widget.cpp
    session/transfer_progress_bar.cpp
)
target_link_libraries(velmaro_file_page PUBLIC velmaro_file_navigation velmaro_session velmaro_pictures Qt6::Widgets)
set_target_properties(velmaro_file_page PROPERTIES AUTOMOC ON)
