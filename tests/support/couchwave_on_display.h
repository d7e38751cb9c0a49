#pragma once

#include "support/x11_session.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace couchwave::test {

// The real executable on a private X display, in a configuration folder of its own whose
// port is free, so that its server can start.
class CouchwaveOnDisplay
{
public:
    // With `sameConfigAs`, it starts from that instance's configuration folder, as a second
    // start by the same user does.
    CouchwaveOnDisplay(const X11Session& session, const QStringList& arguments,
        const CouchwaveOnDisplay* sameConfigAs = nullptr);
    ~CouchwaveOnDisplay();

    QProcess& process() { return m_process; }
    QString configPath() const { return m_configPath; }

    // Whether the server came up on the stored port, as its log line says.
    bool serverStarted();
    QString output();

    // The visible top-level windows of this process titled "Couchwave", as X sees them.
    QStringList visibleWindows() const;
    // The active window's id, as xdotool prints it.
    QString activeWindow() const;
    // A window's place as xdotool reports it ("x,y").
    QString windowPosition(const QString& window) const;
    // Runs a tool (xdotool, wmctrl) on the display; its standard output.
    QString runTool(const QString& program, const QStringList& arguments) const;

private:
    QString xdotool(const QStringList& arguments) const { return runTool(QStringLiteral("xdotool"), arguments); }

    const X11Session& m_session;
    int m_port;
    QTemporaryDir m_config;
    QString m_configPath;
    QProcess m_process;
    QString m_output;
};

} // namespace couchwave::test
