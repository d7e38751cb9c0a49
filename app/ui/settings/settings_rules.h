#pragma once

#include "core/settings_state.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

// The accent colour of a build without a chosen or dynamic one.
inline constexpr QRgb kDefaultAccentArgb = 0xff1565c0;

// The file-extension prompt's text as the pieces the setter cleans: split at every run of
// blanks and commas.
QStringList splitFileExtensions(const QString& text);

// The history-size prompt's answer held to the history's bounds; none when it is empty or
// not an integer. Parsed wide first, so a number beyond int still counts as too large.
std::optional<int> parseHistoryDepth(const QString& text);

// A media folder's row title: its last path component, or the whole path when that is empty.
QString folderTitle(const QString& path);

// Whether a confirmed device name is stored and the server restarted with it: never for an
// empty text, and for the same name only while no server runs.
bool shouldApplyDeviceName(const QString& text, const QString& current, bool serverRunning);

enum class AccentKind { dynamic, standard, custom };
AccentKind accentKind(const std::optional<QColor>& primaryColor);
// The chosen colour, else the system's, else the default.
QColor effectiveAccent(const std::optional<QColor>& primaryColor, const std::optional<QColor>& dynamicPrimary);

// The network dialog's group field: the group, then ":" and the multicast port when one is set.
QString multicastGroupText(const SettingsState& settings);

// What the network dialog stores for its three texts.
struct NetworkFormValues
{
    int port = kDefaultPort;
    QString group;
    std::optional<int> multicastPort;
    // Trimmed; empty removes the stored range.
    QString range;
    // False: the range is refused and the stored one kept.
    bool rangeValid = true;

    bool operator==(const NetworkFormValues&) const = default;
};
NetworkFormValues parseNetworkForm(const QString& portText, const QString& groupText, const QString& rangeText);

} // namespace couchwave
