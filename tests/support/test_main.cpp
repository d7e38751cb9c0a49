#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Every test binary runs on one Qt event loop, like the application. The platform is
// offscreen unless the caller chose one (the desktop harness runs tests under Xvfb).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // The machine's own system bus is out of reach: an avahi-daemon there would advertise
    // a test's server on the real network. Tests that need a system bus start their own.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/couchwave-tests/system_bus_socket");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Coroutines that the last test woke (a one-shot closed at its end) finish before the
    // process does, rather than being left suspended.
    QCoreApplication::sendPostedEvents();
#if defined(__SANITIZE_ADDRESS__)
    // A child on a display (X11Session::runChild, the only runs of disabled tests) may
    // have drawn with the GL driver, which is unloaded as the process ends: what the driver
    // holds would then look leaked, with no name to be told apart by. So its leak check
    // runs now, while the driver is loaded.
    if (GTEST_FLAG_GET(also_run_disabled_tests))
        __lsan_do_leak_check();
#endif
    return result;
}
