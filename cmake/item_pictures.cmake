# The item pictures of the catalogue: our own drawings in assets/images/items/*.svg
# (the folder is the one list of pictures), each rendered at build time to a
# 256×256 PNG with a transparent background by render_picture. Included by
# src/ui, whose QML module carries the PNGs as resources under
# /assets/images/items/, the path the catalogue stores.
set(ITEM_PICTURE_DIR ${PROJECT_SOURCE_DIR}/assets/images/items)
set(ITEM_PICTURE_OUT ${CMAKE_BINARY_DIR}/generated/items)
set(ITEM_PICTURE_SIZE 256)
file(GLOB ITEM_PICTURE_SVGS CONFIGURE_DEPENDS ${ITEM_PICTURE_DIR}/*.svg)

# A host tool; it needs only Qt's SVG renderer.
qt_add_executable(render_picture ${PROJECT_SOURCE_DIR}/tools/render_picture.cpp)
target_link_libraries(render_picture PRIVATE Qt6::Svg Qt6::Gui)

set(ITEM_PICTURE_PNGS)
foreach(svg ${ITEM_PICTURE_SVGS})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${ITEM_PICTURE_OUT}/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ITEM_PICTURE_OUT}
    COMMAND render_picture ${svg} ${png} ${ITEM_PICTURE_SIZE}
    DEPENDS ${svg} render_picture
    COMMENT "Drawing item picture ${name}"
    VERBATIM)
  list(APPEND ITEM_PICTURE_PNGS ${png})
endforeach()
