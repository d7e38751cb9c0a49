/*
 * Starts the real couchwave executable as a child process on a test X session, with its own
 * configuration folder whose preferences name a free TCP port, and inspects it from outside. The
 * constructor writes that folder (unless it borrows another instance's folder and port), points
 * XDG_CONFIG_HOME at it and starts the binary with stdout and stderr merged. output() accumulates
 * everything the process has printed, and serverStarted() looks in it for the startup line with
 * the stored port. The window queries run xdotool against the same session's environment and parse
 * its text output.
 */
#include "support/couchwave_on_display.h"

#include "support/free_port.h"
#include "support/loopback_identities.h"

#include <QDir>
#include <QFile>

namespace couchwave::test {
CouchwaveOnDisplay::CouchwaveOnDisplay(const X11Session& session, const QStringList& arguments,
    const CouchwaveOnDisplay* sameConfigAs)
    : m_session(session)
    , m_port(sameConfigAs ? sameConfigAs->m_port : freeTcpPort())
    , m_configPath(sameConfigAs ? sameConfigAs->m_configPath : m_config.path())
{
    if (!sameConfigAs) {
        QDir().mkpath(m_configPath + QStringLiteral("/couchwave"));
        QFile preferences(m_configPath + QStringLiteral("/couchwave/preferences.json"));
        if (preferences.open(QIODevice::WriteOnly))
            preferences.write(QStringLiteral(R"({"port": %1})").arg(m_port).toUtf8());
        preferences.close();
    }
    QProcessEnvironment env = session.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configPath);
    // The session's logging rules are not passed on, so the child logs with its own defaults.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave"), arguments);
}

CouchwaveOnDisplay::~CouchwaveOnDisplay()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool CouchwaveOnDisplay::serverStarted()
{
    return output().contains(QStringLiteral("[Server] Server started. (Port: %1, HTTPS only)").arg(m_port));
}

QString CouchwaveOnDisplay::output()
{
    // readAll() consumes what it returns, so the text is kept here and later calls see all output
    // since start.
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

QString CouchwaveOnDisplay::runTool(const QString& program, const QStringList& arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(m_session.environment());
    tool.start(program, arguments);
    // Waits at most 5 s; whatever the tool printed by then is returned, possibly empty.
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList CouchwaveOnDisplay::visibleWindows() const
{
    // Limits the search to this process's pid and to windows whose whole title is "Couchwave".
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(m_process.processId()), QStringLiteral("--name"),
                       QStringLiteral("^Couchwave$")})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString CouchwaveOnDisplay::activeWindow() const
{
    return xdotool({QStringLiteral("getactivewindow")}).trimmed();
}

QString CouchwaveOnDisplay::windowPosition(const QString& window) const
{
    const QString geometry = xdotool({QStringLiteral("getwindowgeometry"), window});
    const qsizetype start = geometry.indexOf(QStringLiteral("Position: "));
    if (start < 0)
        return {};
    // Skips the 10 characters of "Position: " and keeps the text up to the next space, e.g.
    // "Position: 100,200 (screen: 0)" gives "100,200".
    return geometry.mid(start + 10).section(u' ', 0, 0);
}

} // namespace couchwave::test
