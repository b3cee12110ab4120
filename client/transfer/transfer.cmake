# Download and open, upload, drops and thumbnails (QtCore over the session), and the sound
# a long drop ends with. Included by client/CMakeLists.txt.
add_library(velmaro_transfer STATIC
    transfer/downloads.cpp
    transfer/file_in_use.cpp
    transfer/file_menu_rules.cpp
    transfer/local_names.cpp
    transfer/remote_file_opener.cpp
    transfer/thumbnails.cpp
    transfer/upload_drop.cpp
    transfer/uploads.cpp
)
target_include_directories(velmaro_transfer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
target_link_libraries(velmaro_transfer PUBLIC velmaro_session velmaro_launch)
set_target_properties(velmaro_transfer PROPERTIES AUTOMOC ON)

find_package(Qt6 REQUIRED COMPONENTS Multimedia)
add_library(velmaro_attention_sound STATIC transfer/attention_sound.cpp)
target_include_directories(velmaro_attention_sound PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/transfer)
target_link_libraries(velmaro_attention_sound PUBLIC Qt6::Multimedia Qt6::Widgets)

# The file page's menu, keys, drops and thumbnails over the operations above.
add_library(velmaro_file_operations STATIC transfer/file_page_operations.cpp)
target_link_libraries(velmaro_file_operations PUBLIC
    velmaro_transfer velmaro_file_changes velmaro_sharing velmaro_attention_sound velmaro_file_page
    velmaro_dragdrop)
set_target_properties(velmaro_file_operations PROPERTIES AUTOMOC ON)
