/*
 * Maps each media action to its hyphenated wire name and to the permission group it is granted
 * under, using one table whose row index equals the action's value. Lookups by action index
 * straight into the table; lookup by name scans it.
 */
#include "core/enums.h"

namespace couchwave {

namespace {

struct ActionInfo
{
    MediaAction action;
    const char* wireName;
    MediaPermission group;
};

// Rows must follow MediaAction's order, because wireName and permissionGroup index by the enum's
// value; the row at index 1 must be playPause.
constexpr std::array<ActionInfo, 9> kActions{{
    {MediaAction::previous, "previous", MediaPermission::playback},
    {MediaAction::playPause, "play-pause", MediaPermission::playback},
    {MediaAction::next, "next", MediaPermission::playback},
    {MediaAction::volumeDown, "volume-down", MediaPermission::volume},
    {MediaAction::mute, "mute", MediaPermission::volume},
    {MediaAction::volumeUp, "volume-up", MediaPermission::volume},
    {MediaAction::openUrl, "open-url", MediaPermission::openUrl},
    {MediaAction::openFile, "open-file", MediaPermission::openFile},
    {MediaAction::fullScreen, "full-screen", MediaPermission::fullScreen},
}};

// Fails the build when a row's action differs from its index, or when the table and
// EnumNames<MediaAction> differ in length.
static_assert([] {
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        if (static_cast<std::size_t>(kActions[i].action) != i)
            return false;
    }
    return kActions.size() == enumCount<MediaAction>();
}());

} // namespace

QString wireName(MediaAction action)
{
    // std::array::at throws std::out_of_range for a value past the nine rows, rather than reading
    // outside the table.
    return QString::fromLatin1(kActions.at(static_cast<std::size_t>(action)).wireName);
}

std::optional<MediaAction> mediaActionFromWireName(QStringView name)
{
    // The match is exact and case-sensitive, so the JSON name "playPause" finds nothing here.
    for (const ActionInfo& info : kActions) {
        if (name == QLatin1String(info.wireName))
            return info.action;
    }
    return std::nullopt;
}

MediaPermission permissionGroup(MediaAction action)
{
    return kActions.at(static_cast<std::size_t>(action)).group;
}

} // namespace couchwave
