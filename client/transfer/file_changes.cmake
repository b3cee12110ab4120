# Delete, rename and new folder in the remote folder tree (QtCore). Included by
# client/CMakeLists.txt.
add_library(velmaro_file_changes STATIC transfer/file_changes.cpp)
target_include_directories(velmaro_file_changes PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
target_link_libraries(velmaro_file_changes PUBLIC velmaro_session)
set_target_properties(velmaro_file_changes PROPERTIES AUTOMOC ON)
