# Translations: typed accessors generated from the English table, English built into the
# library, every other language a resource file of its own (loaded when first needed), and
# the check of every table, which fails the build on a violation.
set(COUCHWAVE_I18N_ASSETS ${PROJECT_SOURCE_DIR}/assets/i18n)
set(COUCHWAVE_I18N_ALLOWED ${PROJECT_SOURCE_DIR}/tools/i18n/allowed_english)
set(COUCHWAVE_I18N_TAGS ar cs de el es fi fr id it ja ko nl pl pt ro ru sv tr uk zh-Hans zh-Hant)
set(COUCHWAVE_I18N_PARTS_DIR ${CMAKE_BINARY_DIR}/share/couchwave/i18n)

# Compiles one language table into its own binary resource file <output_dir>/<tag>.rcc, which
# holds it as :/i18n/<tag>.json. Appends the output to the list named by `out_var`.
function(couchwave_add_locale_part out_var table output_dir)
  get_filename_component(tag ${table} NAME_WE)
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/locale_parts/${tag}.qrc)
  file(CONFIGURE OUTPUT ${qrc} CONTENT
    "<RCC><qresource prefix=\"/i18n\"><file alias=\"${tag}.json\">${table}</file></qresource></RCC>\n")
  set(rcc ${output_dir}/${tag}.rcc)
  add_custom_command(OUTPUT ${rcc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND Qt6::rcc --binary --no-compress -o ${rcc} ${qrc}
    DEPENDS ${table} ${qrc}
    COMMENT "Building the translations part ${tag}.rcc"
    VERBATIM)
  set(${out_var} ${${out_var}} ${rcc} PARENT_SCOPE)
endfunction()

set(i18n_generated ${CMAKE_BINARY_DIR}/generated)
set(i18n_generated_files
  ${i18n_generated}/i18n/generated/translation_keys.h
  ${i18n_generated}/i18n/generated/translation_groups.h
  ${i18n_generated}/i18n/generated/qml_translation_groups.h
  ${i18n_generated}/i18n/generated/qml_translation_groups.cpp)
add_custom_command(OUTPUT ${i18n_generated_files}
  COMMAND couchwave_i18n generate --english ${COUCHWAVE_I18N_ASSETS}/en.json
    --out ${i18n_generated} --integers code,count,port
  DEPENDS couchwave_i18n ${COUCHWAVE_I18N_ASSETS}/en.json
  COMMENT "Generating the translation accessors"
  VERBATIM)
target_sources(couchwave_app_i18n PRIVATE ${i18n_generated_files})
target_include_directories(couchwave_app_i18n PUBLIC ${i18n_generated})

qt_add_resources(couchwave_app_i18n couchwave_i18n_en
  PREFIX /i18n
  BASE ${COUCHWAVE_I18N_ASSETS}
  FILES ${COUCHWAVE_I18N_ASSETS}/en.json)

file(GLOB i18n_tables CONFIGURE_DEPENDS ${COUCHWAVE_I18N_ASSETS}/*.json)
file(GLOB i18n_allow_lists CONFIGURE_DEPENDS ${COUCHWAVE_I18N_ALLOWED}/*.txt)
set(i18n_other_tables)
set(i18n_parts)
foreach(table IN LISTS i18n_tables)
  get_filename_component(tag ${table} NAME_WE)
  if(NOT tag STREQUAL "en")
    list(APPEND i18n_other_tables ${table})
    couchwave_add_locale_part(i18n_parts ${table} ${COUCHWAVE_I18N_PARTS_DIR})
  endif()
endforeach()

list(JOIN COUCHWAVE_I18N_TAGS "," i18n_tags)
set(i18n_stamp ${CMAKE_CURRENT_BINARY_DIR}/translation_tables.checked)
add_custom_command(OUTPUT ${i18n_stamp}
  COMMAND couchwave_i18n check --english ${COUCHWAVE_I18N_ASSETS}/en.json
    --allow ${COUCHWAVE_I18N_ALLOWED} --tags ${i18n_tags} --stamp ${i18n_stamp}
    ${i18n_other_tables}
  DEPENDS couchwave_i18n ${i18n_tables} ${i18n_allow_lists}
  COMMENT "Checking the translation tables"
  VERBATIM)

add_custom_target(couchwave_i18n_parts ALL DEPENDS ${i18n_parts} ${i18n_stamp})
add_dependencies(couchwave_app_i18n couchwave_i18n_parts)

# `Tr` and its topics as the QML module `Couchwave.I18n`, so tools see every text. The
# generated type registrations include their headers by their bare names.
qt_add_qml_module(couchwave_app_i18n
  URI Couchwave.I18n
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Couchwave/I18n
  NO_PLUGIN)
target_include_directories(couchwave_app_i18n PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/i18n ${i18n_generated}/i18n/generated)
