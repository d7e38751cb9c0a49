#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace couchwave::test {

// Spins the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5'000);

// A call (Peer.Ping) from this connection to a peer, by default the bus daemon, and its
// answer. The daemon keeps each sender's messages in order, so once the daemon answered,
// every match rule the connection added before is in place; once another peer answered,
// this process has read every message that peer sent the connection before. False when no
// answer came.
bool busRoundTrip(const QDBusConnection& via, const QString& peer = QStringLiteral("org.freedesktop.DBus"));

// A private desktop session for tests, started on demand once per test process and torn
// down when it ends: a D-Bus session bus of its own and a PulseAudio server whose only (and
// default) output is a null sink. Starting a part points this process's environment at it
// (DBUS_SESSION_BUS_ADDRESS, also as the system bus, and PULSE_SERVER), so child processes
// and libpulse use it too. Every child dies with the test process. For an X display with a
// window manager, see X11Session (support/x11_session.h).
class DesktopHarness
{
public:
    enum Part { SessionBus = 1, Audio = 2 };

    static constexpr auto kNullSink = "couchwave_test";

    static DesktopHarness& instance();

    // Starts the parts that are not running yet; false (with the reason) when one fails.
    bool start(int parts, QString* error = nullptr);

    QString sessionBusAddress() const { return m_busAddress; }
    // "unix:<socket>" of the PulseAudio server.
    QString pulseServer() const { return m_pulseServer; }
    // The PulseAudio server's process id, for tests that stop it (SIGSTOP); 0 when none runs.
    qint64 pulsePid() const { return m_pulse ? m_pulse->processId() : 0; }

    // A connection of this process to the private session bus.
    QDBusConnection bus() const;

    // Runs pactl against the private server and returns its standard output, trimmed.
    QString pactl(const QStringList& args) const;
    // The null sink's volume in percent of the first channel, and its mute state, as pactl reads them.
    int sinkVolumePercent() const;
    bool sinkMuted() const;

    // Ends every part (also done when the process exits).
    void stopAll();

private:
    DesktopHarness() = default;
    bool startSessionBus(QString* error);
    bool startAudio(QString* error);
    QProcess* spawn(const QString& program, const QStringList& args);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_busAddress;
    QString m_pulseServer;
    QProcess* m_pulse = nullptr;
};

// One MPRIS test player process (couchwave-test-player) on the harness's session bus.
class TestPlayer
{
public:
    explicit TestPlayer(QString name, QString identity = {});
    ~TestPlayer();
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    // Launches it and waits until it owns its bus name.
    bool start();
    void stop();

    // "org.mpris.MediaPlayer2.<name>"
    QString busName() const;
    // "Playing", "Paused" or "Stopped"; announced with PropertiesChanged as players do.
    void setPlaybackStatus(const QString& status);
    void setTrack(const QString& title, const QString& artist);
    QString playbackStatus() const;
    // The player's process id, for tests that stop it (SIGSTOP); 0 when it does not run.
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    // How many times a method (PlayPause, Next, Previous, ...) reached the player.
    int callCount(const QString& method) const;

private:
    QString m_name;
    QString m_identity;
    std::unique_ptr<QProcess> m_process;
};

} // namespace couchwave::test
