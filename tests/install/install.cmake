# The installation: `cmake --install` to a temporary prefix, then the installed program, by
# itself and on a desktop with a tray host (the robot's, so the system's Python).
add_test(NAME install.toTemporaryPrefix
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/install_test.sh ${CMAKE_BINARY_DIR} ${COUCHWAVE_SYSTEM_PYTHON})
set_tests_properties(install.toTemporaryPrefix PROPERTIES TIMEOUT 300)
