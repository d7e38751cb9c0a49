#pragma once

#include "channel_handler.h"
#include "core/platform_channel.h"
#include "core/system_events.h"
#include "desktop_actions.h"
#include "mpris_players.h"
#include "now_playing_reader.h"
#include "pulse_output.h"
#include "system_quit.h"

#include <QObject>

#include <memory>

namespace couchwave {

// Everything the host program provides to the App: the channel handler registered on the
// App's channel (created before the App's services start) and the hand-over of a system
// quit through the App's system events. finished() says that the program should end.
class HostShell : public QObject
{
    Q_OBJECT
public:
    // The channel, the events and the clock outlive the shell.
    HostShell(PlatformChannel& channel, SystemEvents& events, const Clock& clock, QObject* parent = nullptr);
    // Unregisters the handler and kills the now-playing helper.
    ~HostShell() override;

    LinuxChannelHandler& handler() { return *m_handler; }

Q_SIGNALS:
    void finished();

private:
    PlatformChannel& m_channel;
    std::unique_ptr<MprisPlayers> m_players;
    std::unique_ptr<PulseOutput> m_output;
    std::unique_ptr<NowPlayingReader> m_nowPlaying;
    std::unique_ptr<DesktopActions> m_desktop;
    std::unique_ptr<LinuxChannelHandler> m_handler;
    std::unique_ptr<SystemQuit> m_systemQuit;
};

} // namespace couchwave
