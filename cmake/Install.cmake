# `cmake --install`: the executable (the App's layers linked into it) and its now-playing
# helper in bin/, the translation parts where the App looks for them
# (bin/../share/couchwave/i18n), the menu entry, the software centres' metadata and the
# hicolor icons, all named by the application's id.
include(GNUInstallDirs)

install(TARGETS couchwave couchwave-nowplaying RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${CMAKE_BINARY_DIR}/share/couchwave/i18n/ DESTINATION ${CMAKE_INSTALL_DATADIR}/couchwave/i18n
  FILES_MATCHING PATTERN "*.rcc")

# The icon theme's icons, drawn where the executable is built (host/), which embeds the small ones.
install(DIRECTORY ${COUCHWAVE_THEME_ICONS_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${PROJECT_SOURCE_DIR}/assets/desktop/com.velkor.couchwave.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/install/${COUCHWAVE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${COUCHWAVE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu entry names the installed executable by its full path, so it starts this
# installation even when the prefix's bin/ is not on PATH; the prefix is the one given
# to `cmake --install`, known only when it runs.
install(CODE "
  set(COUCHWAVE_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/couchwave\")
  set(COUCHWAVE_APP_ID ${COUCHWAVE_APP_ID})
  configure_file(${PROJECT_SOURCE_DIR}/assets/desktop/com.velkor.couchwave.desktop.in
    ${CMAKE_BINARY_DIR}/install/${COUCHWAVE_APP_ID}.desktop @ONLY)
  file(INSTALL ${CMAKE_BINARY_DIR}/install/${COUCHWAVE_APP_ID}.desktop
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")
