# Every test runs with a home and XDG folders of its own, under build/test-homes/, however ctest
# is run (through scripts/test or directly): nothing a test, Qt or a tool it starts writes (the
# QML cache, stores, font caches) reaches the user's home, and no test sees another's files.
# ctest makes the folders afresh each time it starts, before the first test runs.
#
# couchwave_test_homes_begin() goes before the first gtest_discover_tests, so that the test
# programs list their tests in a home of their own too; couchwave_test_homes_end() after the
# last test: it gives each test its folders, the listed ones once ctest has listed them.
include(${CMAKE_CURRENT_LIST_DIR}/test_home_folders.cmake)

set(COUCHWAVE_TEST_HOMES ${PROJECT_BINARY_DIR}/test-homes)

function(couchwave_test_homes_begin)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/test_homes_before_listing.cmake)
  file(WRITE ${script}
    "set(COUCHWAVE_TEST_HOMES \"${COUCHWAVE_TEST_HOMES}\")\n"
    "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_homes_at_test_time.cmake\")\n"
    "couchwave_fresh_test_homes()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# `listed_programs`: the targets whose tests gtest_discover_tests lists when ctest starts.
function(couchwave_test_homes_end listed_programs)
  # The tests added here have their names now; their folders are made with the others'.
  get_property(named_tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS named_tests)
    couchwave_test_home_environment(environment ${COUCHWAVE_TEST_HOMES} ${test})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${environment})
  endforeach()
  set(lists)
  foreach(program IN LISTS listed_programs)
    list(APPEND lists ${program}_TESTS)
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/test_homes_after_listing.cmake)
  file(WRITE ${script}
    "set(COUCHWAVE_TEST_HOMES \"${COUCHWAVE_TEST_HOMES}\")\n"
    "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_homes_at_test_time.cmake\")\n"
    "couchwave_give_test_homes(\"${named_tests}\" \"${lists}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
