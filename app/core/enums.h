#pragma once

#include "core/enum_names.h"
#include "core/notice_kinds.h"

#include <QString>

// `linux` names a DeviceType value; GNU language extensions would make it a macro.
#ifdef linux
#error "Build with CMAKE_CXX_EXTENSIONS OFF: GNU extensions predefine the macro linux"
#endif

namespace couchwave {

// The orders below are stored data (bit sets and label lists use the indexes): keep them.

enum class DeviceType { android, ios, mac, windows, linux, unknown, thisDevice };

template<>
struct EnumNames<DeviceType>
{
    static constexpr std::string_view type = "DeviceType";
    static constexpr std::array<std::string_view, 7> values{
        "android", "ios", "mac", "windows", "linux", "unknown", "thisDevice"};
    // Peers may run newer builds with kinds we do not know yet.
    static constexpr DeviceType fallback = DeviceType::unknown;
};

enum class MediaAction {
    previous,
    playPause,
    next,
    volumeDown,
    mute,
    volumeUp,
    openUrl,
    openFile,
    fullScreen,
};

template<>
struct EnumNames<MediaAction>
{
    static constexpr std::string_view type = "MediaAction";
    static constexpr std::array<std::string_view, 9> values{"previous", "playPause", "next",
        "volumeDown", "mute", "volumeUp", "openUrl", "openFile", "fullScreen"};
};

// The groups under which a peer grants actions.
enum class MediaPermission { playback, volume, openUrl, openFile, fullScreen };

template<>
struct EnumNames<MediaPermission>
{
    static constexpr std::string_view type = "MediaPermission";
    static constexpr std::array<std::string_view, 5> values{
        "playback", "volume", "openUrl", "openFile", "fullScreen"};
};

// The action's path segment in "media/{action}" and its name in network-log lines
// ("play-pause"); JSON bodies use enumName ("playPause").
QString wireName(MediaAction action);
// The action whose wire name is exactly `name`.
std::optional<MediaAction> mediaActionFromWireName(QStringView name);
MediaPermission permissionGroup(MediaAction action);

enum class MediaHistoryDirection { incoming, outgoing, local };

template<>
struct EnumNames<MediaHistoryDirection>
{
    static constexpr std::string_view type = "MediaHistoryDirection";
    static constexpr std::array<std::string_view, 3> values{"incoming", "outgoing", "local"};
};

enum class MediaHistoryResult { performed, ignored, failed };

template<>
struct EnumNames<MediaHistoryResult>
{
    static constexpr std::string_view type = "MediaHistoryResult";
    static constexpr std::array<std::string_view, 3> values{"performed", "ignored", "failed"};
};

enum class MediaHistoryPlaybackState { unknown, playing, paused, stopped };

template<>
struct EnumNames<MediaHistoryPlaybackState>
{
    static constexpr std::string_view type = "MediaHistoryPlaybackState";
    static constexpr std::array<std::string_view, 4> values{
        "unknown", "playing", "paused", "stopped"};
};

// MediaState's field; only MediaState reads it, and it never fails.
enum class MediaPlaybackState { unknown, playing, paused, stopped };

template<>
struct EnumNames<MediaPlaybackState>
{
    static constexpr std::string_view type = "MediaPlaybackState";
    static constexpr std::array<std::string_view, 4> values{
        "unknown", "playing", "paused", "stopped"};
    static constexpr MediaPlaybackState fallback = MediaPlaybackState::unknown;
};

enum class MediaFileType { video, audio, other };

template<>
struct EnumNames<MediaFileType>
{
    static constexpr std::string_view type = "MediaFileType";
    static constexpr std::array<std::string_view, 3> values{"video", "audio", "other"};
};

// Screen enums that are plain name tables (no JSON form).

enum class HomeTab { media, history, devices, settings, about };

template<>
struct EnumNames<HomeTab>
{
    static constexpr std::string_view type = "HomeTab";
    static constexpr std::array<std::string_view, 5> values{
        "media", "history", "devices", "settings", "about"};
};

enum class TrayEntry { open, close };

template<>
struct EnumNames<TrayEntry>
{
    static constexpr std::string_view type = "TrayEntry";
    static constexpr std::array<std::string_view, 2> values{"open", "close"};
};

enum class HistoryDetailKind { status, time, device, url };

template<>
struct EnumNames<HistoryDetailKind>
{
    static constexpr std::string_view type = "HistoryDetailKind";
    static constexpr std::array<std::string_view, 4> values{"status", "time", "device", "url"};
};

template<>
struct EnumNames<SnackbarType>
{
    static constexpr std::string_view type = "SnackbarType";
    static constexpr std::array<std::string_view, 2> values{"info", "error"};
};

template<>
struct EnumNames<SnackbarPosition>
{
    static constexpr std::string_view type = "SnackbarPosition";
    static constexpr std::array<std::string_view, 2> values{"top", "bottom"};
};

} // namespace couchwave
