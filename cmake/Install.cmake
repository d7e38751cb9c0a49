# `cmake --install`: the executable and its now-playing helper in bin/, the App's layer
# libraries in lib/couchwave/ (found through the run path), the translation parts where the
# App looks for them (bin/../share/couchwave/i18n), the menu entry and the hicolor icons.
include(GNUInstallDirs)

set(couchwave_private_libdir ${CMAKE_INSTALL_LIBDIR}/couchwave)
set_target_properties(couchwave PROPERTIES INSTALL_RPATH "$ORIGIN/../${couchwave_private_libdir}")
foreach(layer IN LISTS COUCHWAVE_APP_LAYERS)
  set_target_properties(couchwave_app_${layer} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS couchwave_app_${layer} LIBRARY DESTINATION ${couchwave_private_libdir})
endforeach()
install(TARGETS couchwave couchwave-nowplaying RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${CMAKE_BINARY_DIR}/share/couchwave/i18n/ DESTINATION ${CMAKE_INSTALL_DATADIR}/couchwave/i18n
  FILES_MATCHING PATTERN "*.rcc")

foreach(size IN ITEMS 256 512 1024)
  install(FILES ${CMAKE_BINARY_DIR}/generated/img/app_icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME couchwave.png)
endforeach()

# The menu entry names the installed executable by its full path, so it starts this
# installation even when the prefix's bin/ is not on PATH; the prefix is the one given
# to `cmake --install`, known only when it runs.
install(CODE "
  set(COUCHWAVE_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/couchwave\")
  configure_file(${PROJECT_SOURCE_DIR}/assets/desktop/couchwave.desktop.in
    ${CMAKE_BINARY_DIR}/install/couchwave.desktop @ONLY)
  file(INSTALL ${CMAKE_BINARY_DIR}/install/couchwave.desktop
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")
