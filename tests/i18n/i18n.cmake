# A small German table as its own loadable part, so the loading tests do not depend on the
# shipped tables; and the translation tool, which the checker tests run.
set(i18n_fixture_parts_dir ${CMAKE_CURRENT_BINARY_DIR}/i18n_fixture_parts)
set(i18n_fixture_parts)
couchwave_add_locale_part(i18n_fixture_parts ${CMAKE_CURRENT_SOURCE_DIR}/i18n/fixtures/de.json
  ${i18n_fixture_parts_dir})
add_custom_target(tests_i18n_fixture_parts DEPENDS ${i18n_fixture_parts})
add_dependencies(tests_i18n tests_i18n_fixture_parts couchwave_i18n)
target_compile_definitions(tests_i18n PRIVATE
  COUCHWAVE_I18N_FIXTURE_PARTS="${i18n_fixture_parts_dir}"
  COUCHWAVE_I18N_TOOL="$<TARGET_FILE:couchwave_i18n>")
