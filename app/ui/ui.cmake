# The window's QML module `Couchwave.Ui`, compiled into the ui layer's library. Its C++ types
# (QML_ELEMENT) come from the library's own headers; the files are served from
# qrc:/qt/qml/Couchwave/Ui/ and the qmldir is written under build/qml for qmllint.
# Each screen family keeps its QML beside its view models (ui/<family>/); the files are
# served from one folder, so a file names the others by their bare names.
set(ui_families shell controls media devices history settings)
set(ui_qml_files)
foreach(family IN LISTS ui_families)
  file(GLOB family_qml CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/${family}/*.qml)
  list(APPEND ui_qml_files ${family_qml})
endforeach()
foreach(qml IN LISTS ui_qml_files)
  get_filename_component(qml_name ${qml} NAME)
  set_source_files_properties(${qml} PROPERTIES QT_RESOURCE_ALIAS ${qml_name})
endforeach()

qt_add_qml_module(couchwave_app_ui
  URI Couchwave.Ui
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Couchwave/Ui
  NO_PLUGIN
  DEPENDENCIES QtQuick QtQuick.Controls QtQuick.Layouts Couchwave.I18n
  QML_FILES ${ui_qml_files})
# The generated type registrations include the headers by their bare names.
foreach(family IN LISTS ui_families)
  target_include_directories(couchwave_app_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ui/${family})
endforeach()
# The compiled QML is Qt's generated code: our warning flags are not meant for it.
foreach(qml IN LISTS ui_qml_files)
  get_filename_component(qml_base ${qml} NAME_WE)
  file(RELATIVE_PATH qml_relative ${CMAKE_CURRENT_SOURCE_DIR} ${qml})
  get_filename_component(qml_folder ${qml_relative} DIRECTORY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/couchwave_app_ui_${qml_folder}/${qml_base}_qml.cpp
    PROPERTIES COMPILE_OPTIONS "-Wno-shadow;-Wno-shadow=local;-Wno-shadow=compatible-local;-Wno-unused-parameter;-Wno-unused-variable")
endforeach()

# The icon font, embedded from the installed Debian package (fonts-material-design-icons-iconfont).
find_file(COUCHWAVE_ICON_FONT MaterialIcons-Regular.ttf
  PATHS /usr/share/fonts/truetype/material-design-icons-iconfont
  NO_DEFAULT_PATH REQUIRED)
set_source_files_properties(${COUCHWAVE_ICON_FONT} PROPERTIES QT_RESOURCE_ALIAS MaterialIcons-Regular.ttf)
qt_add_resources(couchwave_app_ui couchwave_icon_font
  PREFIX /fonts
  FILES ${COUCHWAVE_ICON_FONT})

# qmllint checks every QML file on every build; a warning fails the build.
add_custom_target(couchwave_ui_qmllint ALL)
add_dependencies(couchwave_ui_qmllint couchwave_app_ui_qmllint)
# It reads the type information the libraries' builds write.
add_dependencies(couchwave_app_ui_qmllint couchwave_app_ui)

# The application icons and the tray icon, drawn by our own tool, served as :/img/<name>.png.
set(ui_icons_dir ${CMAKE_BINARY_DIR}/generated/img)
set(ui_icon_files ${ui_icons_dir}/app_icon-256.png ${ui_icons_dir}/app_icon-512.png
  ${ui_icons_dir}/app_icon-1024.png ${ui_icons_dir}/menubar-36.png)
add_custom_command(OUTPUT ${ui_icon_files}
  COMMAND couchwave_icons --out ${ui_icons_dir}
  DEPENDS couchwave_icons
  COMMENT "Drawing the application icons"
  VERBATIM)
qt_add_resources(couchwave_app_ui couchwave_app_icons
  PREFIX /img
  BASE ${ui_icons_dir}
  FILES ${ui_icon_files})

# The licence texts of the included components, from the Debian packages they come in.
set(ui_license_sources
  LGPL-3 /usr/share/common-licenses/LGPL-3
  GPL-3 /usr/share/common-licenses/GPL-3
  LGPL-2.1 /usr/share/common-licenses/LGPL-2.1
  Apache-2.0 /usr/share/common-licenses/Apache-2.0
  qcoro /usr/share/doc/libqcoro6core0/copyright
  openssl /usr/share/doc/libssl3/copyright
  http-parser /usr/share/doc/libhttp-parser2.9/copyright
  avahi /usr/share/doc/libavahi-client3/copyright
  libpulse /usr/share/doc/libpulse0/copyright
  icu /usr/share/doc/libicu72/copyright
  material-icons /usr/share/doc/fonts-material-design-icons-iconfont/copyright
  noto /usr/share/doc/fonts-noto-core/copyright)
set(ui_license_files)
while(ui_license_sources)
  list(POP_FRONT ui_license_sources alias path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "The licence text ${path} is missing (see scripts/packages.txt)")
  endif()
  set_source_files_properties(${path} PROPERTIES QT_RESOURCE_ALIAS ${alias})
  list(APPEND ui_license_files ${path})
endwhile()
qt_add_resources(couchwave_app_ui couchwave_licenses
  PREFIX /licenses
  FILES ${ui_license_files})

# The accessibility of the controls builds on Qt Quick's own (private, version-locked API:
# Debian's qt6-declarative-private-dev matches the installed Qt exactly).
target_link_libraries(couchwave_app_ui PRIVATE Qt6::QuickPrivate)
