# The installation: `cmake --install` to a temporary prefix, then the installed program.
add_test(NAME install.toTemporaryPrefix
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install.toTemporaryPrefix PROPERTIES TIMEOUT 180)
