# Sharing: the password rule, the shared folder's password and the sharing dialog.
# Included by client/CMakeLists.txt.
add_library(velmaro_sharing STATIC
    ${CMAKE_CURRENT_LIST_DIR}/folder_sharing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_folder_password.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sharing_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sharing_password.cpp
)
target_include_directories(velmaro_sharing PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmaro_sharing PUBLIC velmaro_session velmaro_skin)
set_target_properties(velmaro_sharing PROPERTIES AUTOMOC ON)
