# The skin renderer: draws the SVG sources of the skin into data/z2/skin/ (run by hand).
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(skin_renderer
    ${CMAKE_CURRENT_LIST_DIR}/contact_sheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mock_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render_skin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/svg_piece.cpp
)
target_link_libraries(skin_renderer PRIVATE Qt6::Gui Qt6::Svg)
target_compile_definitions(skin_renderer PRIVATE
    SKIN_ART_DIR="${CMAKE_CURRENT_LIST_DIR}"
    SKIN_OUTPUT_DIR="${PROJECT_SOURCE_DIR}/data/z2/skin"
    SKIN_VIEW_FILE="${PROJECT_SOURCE_DIR}/data/z2/view.txt")
