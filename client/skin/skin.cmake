# The skinned window toolkit: image buttons, border-picture windows, the sliding companion
# window, shortened labels, the dialog base, the skin picture loader and the view-table appliers.
add_library(velmaro_skin STATIC
    ${CMAKE_CURRENT_LIST_DIR}/form_slider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/no_hscroll_list_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ok_cancel_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/right_anchor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/short_label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skin_fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skin_image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skin_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skin_pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/static_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_background.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_appliers.cpp
)
target_include_directories(velmaro_skin PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmaro_skin PUBLIC velmaro_shell Qt6::Widgets)
set_target_properties(velmaro_skin PROPERTIES AUTOMOC ON)
