/*
 * Builds the SettingsState from the stored preferences at start-up and holds the conversions the
 * setters share. Each key is read through a template that calls a PreferencesStore getter by
 * member pointer. A PreferencesError becomes an absent value with a warning, so readSettings falls
 * back to that key's default. The ARGB colour form, the device type bit set and the default lists
 * are shared with the notifier's setters.
 */
#include "core/settings_state.h"

#include "core/logging.h"
#include "core/preferences_store.h"

#include <QStandardPaths>

namespace couchwave {

namespace {

// Reads one key of the expected type; another type reads as absent, with a warning.
template<typename T, typename Get>
std::optional<T> read(const PreferencesStore& store, QLatin1StringView key, Get get)
{
    // Only PreferencesError is turned into an absent value; any other exception still leaves
    // readSettings.
    try {
        return (store.*get)(QString(key));
    } catch (const PreferencesError& e) {
        qCWarning(lcInit) << "Ignoring the stored setting:" << e.what();
        return std::nullopt;
    }
}

bool readBool(const PreferencesStore& store, QLatin1StringView key, bool fallback)
{
    return read<bool>(store, key, &PreferencesStore::getBool).value_or(fallback);
}

std::optional<qint64> readInt(const PreferencesStore& store, QLatin1StringView key)
{
    return read<qint64>(store, key, &PreferencesStore::getInt);
}

std::optional<QString> readString(const PreferencesStore& store, QLatin1StringView key)
{
    return read<QString>(store, key, &PreferencesStore::getString);
}

std::optional<QStringList> readList(const PreferencesStore& store, QLatin1StringView key)
{
    return read<QStringList>(store, key, &PreferencesStore::getStringList);
}

int clampToInt(qint64 value)
{
    // Stored integers are 64-bit; values outside the int range saturate rather than wrap, so
    // 5000000000 becomes 2147483647.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QString Codec<QColor>::text(const QColor& value)
{
    // Eight zero-padded hex digits, alpha first: opaque red gives Color(0xffff0000).
    return QStringLiteral("Color(0x%1)").arg(value.rgba(), 8, 16, QLatin1Char('0'));
}

QStringList defaultMediaFileExtensions()
{
    return {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("mov"),
        QStringLiteral("webm"), QStringLiteral("m4v"), QStringLiteral("wmv"), QStringLiteral("flv"),
        QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("m2ts"), QStringLiteral("ts"),
        QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("wav"), QStringLiteral("m4a"),
        QStringLiteral("aac"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("wma")};
}

QStringList defaultMediaFolders()
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // An empty location gives an empty list, not a list that holds an empty path.
    return videos.isEmpty() ? QStringList() : QStringList{videos};
}

qint64 argbOf(const QColor& color)
{
    // QRgb is unsigned, so the widened value is never negative: 0xff1565c0 is stored as
    // 4279592384.
    return qint64(color.rgba());
}

QColor colorFromArgb(qint64 argb)
{
    // Only the low 32 bits are kept, so a stored -1 reads back as 0xffffffff, which is opaque
    // white.
    return QColor::fromRgba(QRgb(quint32(argb)));
}

int deviceTypeBits(const QList<DeviceType>& types)
{
    int bits = 0;
    for (const DeviceType type : types)
        bits |= 1 << enumIndex(type);
    return bits;
}

SettingsState readSettings(const PreferencesStore& store)
{
    SettingsState s;
    s.deviceName = readString(store, kDeviceNameKey).value_or(QLatin1StringView(kDefaultDeviceName));
    const std::optional<qint64> port = readInt(store, kPortKey);
    // An absent key, a value of another type, or an invalid port such as 0 or 70000 all give
    // 41286.
    s.port = port && isValidPort(*port) ? int(*port) : kDefaultPort;
    s.multicastScan = readBool(store, kMulticastScanKey, true);
    s.mdnsScan = readBool(store, kMdnsScanKey, true);
    s.multicastGroup = readString(store, kMulticastGroupKey).value_or(QLatin1StringView(kDefaultMulticastGroup));
    const std::optional<qint64> multicastPort = readInt(store, kMulticastPortKey);
    // An invalid multicast port is dropped, and the field stays none.
    if (multicastPort && isValidPort(*multicastPort))
        s.multicastPort = int(*multicastPort);
    s.fullNetScan = readBool(store, kFullNetScanKey, true);
    s.scanIpRange = readString(store, kScanIpRangeKey);
    // An absent key keeps the default system, and so does a name that matches no ThemeMode.
    if (const std::optional<QString> theme = readString(store, kThemeModeKey))
        s.themeMode = enumFromName<ThemeMode>(*theme).value_or(ThemeMode::system);
    if (const std::optional<qint64> argb = readInt(store, kPrimaryColorKey))
        s.primaryColor = colorFromArgb(*argb);
    if (const std::optional<QString> tag = readString(store, kLocaleKey))
        s.locale = appLocaleFromTag(*tag);
    // Launch at login defaults to on: every system this build runs on is a desktop.
    s.autostart = readBool(store, kAutostartKey, true);
    s.closeToTray = readBool(store, kCloseToTrayKey, true);
    s.historyDepth = clampToInt(readInt(store, kHistoryDepthKey).value_or(kDefaultHistoryDepth));
    s.saveHistory = readBool(store, kSaveHistoryKey, true);
    s.blockUnpaired = readBool(store, kBlockUnpairedKey, false);
    s.hideUnpaired = readBool(store, kHideUnpairedKey, false);
    s.hideDeviceTypes = clampToInt(readInt(store, kHideDeviceTypesKey).value_or(0));
    // Defaults apply only when the key is absent or holds another type; a stored empty list stays
    // empty.
    s.mediaFolders = readList(store, kMediaFoldersKey).value_or(defaultMediaFolders());
    s.mediaFileExtensions = readList(store, kMediaFileExtensionsKey).value_or(defaultMediaFileExtensions());
    s.gridView = readBool(store, kGridViewKey, false);
    return s;
}

} // namespace couchwave
