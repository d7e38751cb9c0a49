#pragma once

#include "core/clock.h"
#include "core/platform_channel.h"
#include "desktop_actions.h"
#include "media_state.h"
#include "mpris_players.h"
#include "now_playing_reader.h"
#include "pulse_output.h"

#include <memory>

namespace couchwave {

// The Linux host's answers to the App's channel calls. Media keys go to the chosen MPRIS
// player, volume and mute to the default PulseAudio output, the media state combines the
// now-playing reading with the output; window, file and login work goes to DesktopActions.
// There is no accessibility grant on Linux, so the process always counts as trusted.
class LinuxChannelHandler final : public PlatformChannelHandler
{
public:
    static constexpr auto kBadArguments = "badArguments";
    static constexpr auto kOpenFileNeedsPath = "openFile requires a non-empty path";

    // Everything given must outlive the handler.
    LinuxChannelHandler(MprisPlayers& players, PulseOutput& output, NowPlayingReader& nowPlaying, DesktopActions& desktop,
        const Clock& clock)
        : m_players(players)
        , m_output(output)
        , m_nowPlaying(nowPlaying)
        , m_desktop(desktop)
        , m_clock(clock)
    {
        // What the helper said of a player that has left no longer holds.
        QObject::connect(&players, &MprisPlayers::playerLeft, &nowPlaying, &NowPlayingReader::forgetPlayer);
    }

    QCoro::Task<ChannelResult> handle(QString method, QVariantMap args) override;

    // The media-state map: waits at most for the now-playing reader's first reading.
    QCoro::Task<QVariantMap> getMediaState();

private:
    using Method = QCoro::Task<ChannelResult> (LinuxChannelHandler::*)(const QVariantMap& args);
    struct Entry
    {
        const char* name;
        Method method;
    };
    static const Entry kMethods[];

    QCoro::Task<ChannelResult> isAppWindowOnTop(const QVariantMap& args);
    QCoro::Task<ChannelResult> isAccessibilityTrusted(const QVariantMap& args);
    QCoro::Task<ChannelResult> openAccessibilitySettings(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaState(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaPlayPause(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaNext(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaPrevious(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaVolumeUp(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaVolumeDown(const QVariantMap& args);
    QCoro::Task<ChannelResult> mediaMute(const QVariantMap& args);
    QCoro::Task<ChannelResult> toggleFullScreen(const QVariantMap& args);
    QCoro::Task<ChannelResult> openFile(const QVariantMap& args);
    QCoro::Task<ChannelResult> launchAtLoginIsEnabled(const QVariantMap& args);
    QCoro::Task<ChannelResult> launchAtLoginEnable(const QVariantMap& args);

    MprisPlayers& m_players;
    PulseOutput& m_output;
    NowPlayingReader& m_nowPlaying;
    DesktopActions& m_desktop;
    const Clock& m_clock;
    // Expires with the handler, so that a call resuming after it is gone can tell.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace couchwave
