# The tray test runs the real executable.
add_dependencies(tests_desktop couchwave)
