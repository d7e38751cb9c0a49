#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace couchwave::test {

// A private X display for tests that need real windows: its own Xvfb on a free display
// number and, unless asked otherwise, openbox as the window manager (EWMH).
class X11Session
{
public:
    // None when Xvfb or openbox cannot be started; lastError() says why.
    static std::unique_ptr<X11Session> start(bool withWindowManager = true);
    static QString lastError();
    ~X11Session();

    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    QString display() const { return m_display; }

    // Kills the X server at once, as a crash or a lost session does, under whatever runs on it.
    void killServer();

    // The environment for a process on this display with Qt on X11.
    QProcessEnvironment environment() const;

    // Runs tests of this same binary as a child on this display with Qt on xcb (this
    // process's test main is on the offscreen platform). Such tests are named DISABLED_...
    // so that only a child runs them. Returns the child's exit code, or -1 when it did not
    // finish in time, -2 when the filter matched no test.
    int runChild(const QString& gtestFilter, const QProcessEnvironment& extra = {},
                 QString* output = nullptr) const;

private:
    X11Session() = default;

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
};

} // namespace couchwave::test
