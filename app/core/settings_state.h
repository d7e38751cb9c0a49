#pragma once

#include "core/app_locale.h"
#include "core/enums.h"
#include "core/record.h"

#include <QColor>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

class PreferencesStore;

// The settings keys of the preferences store.
inline constexpr QLatin1StringView kDeviceNameKey{"alias"};
inline constexpr QLatin1StringView kPortKey{"port"};
inline constexpr QLatin1StringView kMulticastScanKey{"multicast_scan"};
inline constexpr QLatin1StringView kMdnsScanKey{"mdns_scan"};
inline constexpr QLatin1StringView kMulticastGroupKey{"multicast_group"};
inline constexpr QLatin1StringView kMulticastPortKey{"multicast_port"};
inline constexpr QLatin1StringView kFullNetScanKey{"full_net_scan"};
inline constexpr QLatin1StringView kScanIpRangeKey{"scan_ip_range"};
inline constexpr QLatin1StringView kThemeModeKey{"theme_mode"};
inline constexpr QLatin1StringView kPrimaryColorKey{"primary_color"};
inline constexpr QLatin1StringView kLocaleKey{"locale"};
inline constexpr QLatin1StringView kAutostartKey{"autostart"};
inline constexpr QLatin1StringView kCloseToTrayKey{"close_to_tray"};
inline constexpr QLatin1StringView kHistoryDepthKey{"history_depth"};
inline constexpr QLatin1StringView kSaveHistoryKey{"save_history"};
inline constexpr QLatin1StringView kBlockUnpairedKey{"block_unpaired"};
inline constexpr QLatin1StringView kHideUnpairedKey{"hide_unpaired"};
inline constexpr QLatin1StringView kHideDeviceTypesKey{"hide_device_types"};
inline constexpr QLatin1StringView kMediaFoldersKey{"media_folders"};
inline constexpr QLatin1StringView kMediaFileExtensionsKey{"media_file_extensions"};
inline constexpr QLatin1StringView kGridViewKey{"grid_view"};

inline constexpr int kDefaultPort = 41286;
inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 65535;
inline constexpr int kDefaultHistoryDepth = 200;

constexpr bool isValidPort(qint64 port)
{
    return port >= kMinPort && port <= kMaxPort;
}

enum class ThemeMode { system, light, dark };

template<>
struct EnumNames<ThemeMode>
{
    static constexpr std::string_view type = "ThemeMode";
    static constexpr std::array<std::string_view, 3> values{"system", "light", "dark"};
    // A stored name that matches no value reads as system.
    static constexpr ThemeMode fallback = ThemeMode::system;
};

// An accent colour in its text form "Color(0xff1565c0)".
template<>
struct Codec<QColor>
{
    static QString text(const QColor& value);
    static size_t hash(const QColor& value, size_t seed) { return ::qHash(value.rgba(), seed); }
};

// A language in its text form "AppLocale.zhHans".
template<>
struct Codec<AppLocale>
{
    static QString text(AppLocale value) { return toString(value); }
    static size_t hash(AppLocale value, size_t seed) { return ::qHash(int(value), seed); }
};

// The user's settings, as read from the store at start-up and replaced by the setters.
struct SettingsState
{
    QString deviceName;
    int port = kDefaultPort;
    bool multicastScan = true;
    bool mdnsScan = true;
    QString multicastGroup;
    // None: announcements use the server port.
    std::optional<int> multicastPort;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    ThemeMode themeMode = ThemeMode::system;
    // None: the system's dynamic colours.
    std::optional<QColor> primaryColor;
    // None: follow the system's languages.
    std::optional<AppLocale> locale;
    bool autostart = true;
    bool closeToTray = true;
    // As stored; the history store clamps it.
    int historyDepth = kDefaultHistoryDepth;
    bool saveHistory = true;
    bool blockUnpaired = false;
    bool hideUnpaired = false;
    // Bit i set: the DeviceType of index i is hidden from the media tab.
    int hideDeviceTypes = 0;
    QStringList mediaFolders;
    QStringList mediaFileExtensions;
    bool gridView = false;

    static constexpr std::string_view kRecordName = "SettingsState";
    static constexpr auto fields()
    {
        using R = SettingsState;
        return std::tuple{
            required("deviceName", &R::deviceName),
            required("port", &R::port),
            required("multicastScan", &R::multicastScan),
            required("mdnsScan", &R::mdnsScan),
            required("multicastGroup", &R::multicastGroup),
            required("multicastPort", &R::multicastPort),
            required("fullNetScan", &R::fullNetScan),
            required("scanIpRange", &R::scanIpRange),
            required("themeMode", &R::themeMode),
            required("primaryColor", &R::primaryColor),
            required("locale", &R::locale),
            required("autostart", &R::autostart),
            required("closeToTray", &R::closeToTray),
            required("historyDepth", &R::historyDepth),
            required("saveHistory", &R::saveHistory),
            required("blockUnpaired", &R::blockUnpaired),
            required("hideUnpaired", &R::hideUnpaired),
            required("hideDeviceTypes", &R::hideDeviceTypes),
            required("mediaFolders", &R::mediaFolders),
            required("mediaFileExtensions", &R::mediaFileExtensions),
            required("gridView", &R::gridView),
        };
    }
    bool operator==(const SettingsState&) const = default;

    bool isDeviceTypeHidden(DeviceType type) const { return hideDeviceTypes & (1 << enumIndex(type)); }
};

// The defaults of keys that are absent.
inline constexpr const char* kDefaultDeviceName = "My Device";
inline constexpr const char* kDefaultMulticastGroup = "224.0.0.192";
QStringList defaultMediaFileExtensions();
// The user's videos folder (~/Videos); empty when the system names none.
QStringList defaultMediaFolders();

// The state from the store, key by key with each one's default and reading rule. A value
// of another type than its setting's is read as absent (and logged), so a hand-edited
// file cannot stop start-up.
SettingsState readSettings(const PreferencesStore& store);

// The stored form of a colour: its 32-bit ARGB value.
qint64 argbOf(const QColor& color);
QColor colorFromArgb(qint64 argb);

// The bit set of the listed device types.
int deviceTypeBits(const QList<DeviceType>& types);

} // namespace couchwave
