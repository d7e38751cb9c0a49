/*
 * Builds the Linux host's services and connects them to the App's channel and system events, and
 * forwards a system quit as finished().
 */
#include "host_shell.h"

namespace couchwave {

// Members are built in their declaration order, so the players, output, now-playing reader and
// desktop actions exist before the handler that takes references to them.
HostShell::HostShell(PlatformChannel& channel, SystemEvents& events, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_channel(channel)
    , m_players(std::make_unique<MprisPlayers>(QDBusConnection::sessionBus()))
    , m_output(std::make_unique<PulseOutput>())
    , m_nowPlaying(std::make_unique<NowPlayingReader>(NowPlayingReader::defaultHelperPath(), clock))
    , m_desktop(makeDesktopActions())
    , m_handler(std::make_unique<LinuxChannelHandler>(
          *m_players, *m_output, *m_nowPlaying, *m_desktop, clock))
    , m_systemQuit(std::make_unique<SystemQuit>(events, QDBusConnection::systemBus()))
{
    // The helper picks the same player as the keys do: the one whose state changed last.
    m_nowPlaying->setExtraArguments([players = m_players.get()] { return players->recentPlayers(); });
    // Registered in the constructor, so the handler is in place before the App's services start
    // using the channel.
    m_channel.setHandler(m_handler.get());
    connect(m_systemQuit.get(), &SystemQuit::finished, this, &HostShell::finished);
}

HostShell::~HostShell()
{
    // The channel's handler is cleared only if it is still this one, so a handler installed by
    // someone else is left in place.
    if (m_channel.handler() == m_handler.get())
        m_channel.setHandler(nullptr);
    m_nowPlaying->stop();
}

} // namespace couchwave
