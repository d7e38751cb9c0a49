/*
 * Checks isWindowOnTop against a real X11 session. A test client creates windows tagged with a
 * process id, then maps, activates, iconifies and unmaps them. The window manager applies these
 * changes asynchronously, so every expectation polls through waitFor until it holds or times out.
 */
#include "x11_window_stack.h"

#include "support/x11_session.h"
#include "support/x11_test_client.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

TEST(WindowOnTop, FollowsTheStackingOrderAsWindowsAreRaised)
{
    const auto session = test::X11Session::start();
    ASSERT_TRUE(session) << test::X11Session::lastError().toStdString();
    test::X11TestClient client(session->display());
    const auto x11 = X11Connection::open(session->display());
    ASSERT_TRUE(client.isOpen() && x11);
    const qint64 ourPid = QCoreApplication::applicationPid();

    // Maps the window, waits until the window manager manages it, then activates it and waits
    // until it is the active window.
    auto show = [&](quint64 window) {
        client.map(window);
        EXPECT_TRUE(test::X11TestClient::waitFor([&] { return client.isManaged(window); }));
        client.activate(window);
        EXPECT_TRUE(test::X11TestClient::waitFor([&] { return client.activeWindow() == window; }));
    };
    auto onTop = [&](quint64 ours, bool expected) {
        return test::X11TestClient::waitFor(
            [&] { return isWindowOnTop(*x11, ours, ourPid) == expected; });
    };

    const quint64 ours = client.createWindow("couchwave", "Couchwave", ourPid);
    // A window that was created but never mapped is not on top.
    EXPECT_FALSE(isWindowOnTop(*x11, ours, ourPid)); // not shown yet
    show(ours);
    EXPECT_TRUE(onTop(ours, true));

    // This window belongs to a different process id, so it counts as someone else's.
    const quint64 other = client.createWindow("gedit", "Gedit", 7001);
    show(other);
    EXPECT_TRUE(onTop(ours, false));

    client.activate(ours);
    EXPECT_TRUE(onTop(ours, true));

    // Another window of this same process in front still counts as ours.
    const quint64 dialog = client.createWindow("couchwave", "Couchwave", ourPid);
    show(dialog);
    EXPECT_TRUE(onTop(ours, true));

    client.activate(other);
    EXPECT_TRUE(onTop(ours, false));
    client.activate(ours);
    EXPECT_TRUE(onTop(ours, true));

    // Iconifying the window takes it off the top even though nothing else was activated.
    client.iconify(ours);
    EXPECT_TRUE(onTop(ours, false));
    client.activate(ours);
    EXPECT_TRUE(onTop(ours, true));

    // An unmapped window is not on top, even though the dialog of the same process may still be
    // shown.
    client.unmap(ours);
    EXPECT_TRUE(onTop(ours, false));
}

} // namespace
} // namespace couchwave
