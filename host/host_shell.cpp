#include "host_shell.h"

namespace couchwave {

HostShell::HostShell(QObject* parent)
    : QObject(parent)
    , m_players(std::make_unique<MprisPlayers>(QDBusConnection::sessionBus()))
    , m_output(std::make_unique<PulseOutput>())
    , m_nowPlaying(std::make_unique<NowPlayingReader>())
    , m_desktop(makeDesktopActions())
    , m_handler(std::make_unique<LinuxChannelHandler>(
          *m_players, *m_output, *m_nowPlaying, *m_desktop, SystemClock::instance()))
    , m_systemQuit(std::make_unique<SystemQuit>(SystemEvents::shared(), QDBusConnection::systemBus()))
{
    // The helper picks the same player as the keys do: the one whose state changed last.
    m_nowPlaying->setExtraArguments([players = m_players.get()] { return players->recentPlayers(); });
    PlatformChannel::shared().setHandler(m_handler.get());
    connect(m_systemQuit.get(), &SystemQuit::finished, this, &HostShell::finished);
}

HostShell::~HostShell()
{
    if (PlatformChannel::shared().handler() == m_handler.get())
        PlatformChannel::shared().setHandler(nullptr);
    m_nowPlaying->stop();
}

} // namespace couchwave
