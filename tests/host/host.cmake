# The MPRIS test player that the desktop harness starts (beside the tests in bin/).
add_executable(couchwave-test-player ${CMAKE_CURRENT_SOURCE_DIR}/mpris_test_player/main.cpp)
target_link_libraries(couchwave-test-player PRIVATE Qt6::Core Qt6::DBus)
target_compile_definitions(couchwave-test-player PRIVATE QT_NO_KEYWORDS)
couchwave_warnings(couchwave-test-player)
add_dependencies(tests_host couchwave-test-player couchwave-nowplaying couchwave)

# GLib's own reader of desktop entries checks the autostart entries as GLib-based sessions read them.
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)
target_link_libraries(tests_host PRIVATE PkgConfig::GIO_UNIX)
