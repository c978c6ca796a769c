# Build-time assets taken from the pinned npm packages:
# - the Cairo font: the Arabic and Latin subsets of each weight, decompressed from
#   WOFF2 and merged into one TTF, so one family covers both scripts;
# - the Material icons the screens use, copied as SVG.
set(FONT_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with fontTools (Debian python3-fonttools)")
if(WIN32)
  # No ready woff2_decompress for Windows: a stand-in with the same command line
  # over fontTools (which then needs the brotli module next to it).
  set(WOFF2_DECOMPRESS ${FONT_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/woff2_decompress.py)
else()
  find_program(WOFF2_DECOMPRESS woff2_decompress REQUIRED)
endif()

set(CAIRO_FILES ${NODE_MODULES}/@fontsource/cairo/files)
set(FONT_OUT ${CMAKE_BINARY_DIR}/generated/fonts)
set(CAIRO_FONTS)
foreach(weight 400 600 700)
  set(merged ${FONT_OUT}/Cairo-${weight}.ttf)
  add_custom_command(
    OUTPUT ${merged}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUT}/work-${weight}
    COMMAND ${CMAKE_COMMAND} -E copy ${CAIRO_FILES}/cairo-arabic-${weight}-normal.woff2 ${CAIRO_FILES}/cairo-latin-${weight}-normal.woff2 ${FONT_OUT}/work-${weight}/
    COMMAND ${WOFF2_DECOMPRESS} ${FONT_OUT}/work-${weight}/cairo-arabic-${weight}-normal.woff2
    COMMAND ${WOFF2_DECOMPRESS} ${FONT_OUT}/work-${weight}/cairo-latin-${weight}-normal.woff2
    COMMAND ${FONT_PYTHON} -m fontTools.merge --output-file=${merged}
            ${FONT_OUT}/work-${weight}/cairo-arabic-${weight}-normal.ttf
            ${FONT_OUT}/work-${weight}/cairo-latin-${weight}-normal.ttf
    DEPENDS ${CAIRO_FILES}/cairo-arabic-${weight}-normal.woff2 ${CAIRO_FILES}/cairo-latin-${weight}-normal.woff2
    COMMENT "Merging Cairo ${weight}"
    VERBATIM)
  list(APPEND CAIRO_FONTS ${merged})
endforeach()

# Icons used by the screens: "style/name" of @material-design-icons/svg.
set(MATERIAL_ICONS
  filled/lock
  filled/insights
  # The frame, the home dashboard, setup and the update screens.
  filled/dashboard
  filled/add_shopping_cart
  filled/receipt_long
  filled/group
  filled/card_membership
  filled/account_balance_wallet
  filled/settings
  filled/qr_code_scanner
  filled/more_horiz
  filled/cloud_off
  filled/wifi_off
  filled/error
  filled/inventory_2
  filled/timer
  filled/system_update
  filled/download
  filled/receipt
  filled/warning
  filled/payments
  filled/verified
  filled/keyboard
  filled/explore
  filled/support_agent
  filled/chevron_left
  filled/chat
  filled/mail
  filled/language
  filled/open_in_new
  filled/local_laundry_service
  filled/check_circle
  # The settings items tab: a new category and the rows' drag handle.
  filled/folder
  filled/drag_indicator
  # The counter: service types, tiles, cart, customers, invoice actions.
  filled/bolt
  filled/iron
  filled/flash_on
  outlined/water_drop
  outlined/cloud
  filled/checkroom
  filled/shopping_cart
  filled/keyboard_arrow_up
  filled/add
  filled/remove
  filled/close
  filled/check
  filled/search
  filled/tune
  filled/expand_more
  filled/expand_less
  filled/person
  filled/person_add
  filled/person_off
  filled/edit
  filled/delete
  filled/history
  filled/print
  filled/send
  filled/phone
  filled/arrow_back
  # The messages settings tab: statuses, the connection test and the access key.
  filled/chat_bubble_outline
  filled/done_all
  filled/error_outline
  filled/refresh
  filled/network_check
  filled/vpn_key
  # Backups: the settings card, the restore and the home alert.
  filled/backup
  filled/restore
  filled/sync_problem
  # The owner's controls: the cash drawer, the audit trail and its alert, the PIN.
  filled/point_of_sale
  filled/fact_check
  filled/gpp_bad
  filled/password
  filled/lock_open
)
set(ICON_DIR ${NODE_MODULES}/@material-design-icons/svg)
set(ICON_OUT ${CMAKE_BINARY_DIR}/generated/icons)
set(MATERIAL_ICON_FILES)
foreach(icon ${MATERIAL_ICONS})
  string(REPLACE "/" "_" flat ${icon})
  get_filename_component(name ${icon} NAME)
  get_filename_component(style ${icon} DIRECTORY)
  set(out ${ICON_OUT}/${name}${style}.svg)
  if(style STREQUAL "filled")
    set(out ${ICON_OUT}/${name}.svg)
  else()
    set(out ${ICON_OUT}/${name}_${style}.svg)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${ICON_DIR}/${icon}.svg ${out}
    DEPENDS ${ICON_DIR}/${icon}.svg VERBATIM)
  list(APPEND MATERIAL_ICON_FILES ${out})
endforeach()

# The rules above live in this directory; this target owns them so that the
# resources of the libraries in src/ can depend on the generated files.
add_custom_target(laundry_assets DEPENDS ${CAIRO_FONTS} ${MATERIAL_ICON_FILES})
