#pragma once

#include <QCoroTask>
#include <QDBusConnection>

#include <optional>

namespace couchwave {

// The full-screen switch that an MPRIS player may offer (`CanSetFullscreen`, `Fullscreen`),
// found by the process id of the player's window.
class MprisFullScreen
{
public:
    explicit MprisFullScreen(QDBusConnection bus = QDBusConnection::sessionBus());

    // True when the player of that process took the switch; none when no player of that
    // process offers it or it did not answer, so the caller can press the key instead.
    QCoro::Task<std::optional<bool>> toggle(qint64 pid);

private:
    QDBusConnection m_bus;
};

} // namespace couchwave
