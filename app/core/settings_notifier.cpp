/*
 * Keeps the settings state in step with the preferences store. The constructor loads the state
 * once through readSettings. Each setter then normalizes its argument, starts the matching store
 * write and passes it to publishAfter with a lambda that edits its fields. publishAfter publishes
 * only after the write has finished, so a failed write leaves the state as it was. setLocale
 * switches the interface language before it writes, and folder edits that change nothing return
 * the finished task from unchanged().
 */
#include "core/settings_notifier.h"

#include "core/interface_language.h"
#include "core/persistence.h"
#include "core/preferences_store.h"

#include <QPointer>

namespace couchwave {

// The store is read only here; afterwards the state changes only through publishAfter and is never
// reloaded from the store.
SettingsNotifier::SettingsNotifier(PreferencesStore& store, InterfaceLanguage& language)
    : Notifier<SettingsState>(readSettings(store))
    , m_store(store)
    , m_language(language)
{
}

// A task that is already complete, for setters with nothing to write, so callers can await every
// setter the same way.
QCoro::Task<void> SettingsNotifier::unchanged()
{
    co_return;
}

QCoro::Task<void> SettingsNotifier::publishAfter(QCoro::Task<void> write,
    std::function<void(SettingsState&)> change)
{
    // If the notifier is destroyed while the write is pending, the coroutine still resumes and
    // this guard makes it return before state() or setState() is reached.
    QPointer<NotifierBase> self(this);
    // A failed write rethrows here, so the exception reaches the caller before the state is
    // copied.
    co_await write;
    if (!self)
        co_return;
    // The copy is taken after the write, not when the setter was called, so fields published by
    // other setters in the meantime are kept.
    SettingsState next = state();
    change(next);
    setState(std::move(next));
}

QCoro::Task<void> SettingsNotifier::setDeviceName(QString name)
{
    return publishAfter(m_store.setString(kDeviceNameKey, name), [name](SettingsState& s) { s.deviceName = name; });
}

QCoro::Task<void> SettingsNotifier::setPort(int port)
{
    // Example: 0 or 70000 fails isValidPort, so both the store and the state get 41286; 8080 is
    // kept.
    const int stored = isValidPort(port) ? port : kDefaultPort;
    return publishAfter(m_store.setInt(kPortKey, stored), [stored](SettingsState& s) { s.port = stored; });
}

QCoro::Task<void> SettingsNotifier::setMulticastScan(bool enabled)
{
    return publishAfter(m_store.setBool(kMulticastScanKey, enabled),
        [enabled](SettingsState& s) { s.multicastScan = enabled; });
}

QCoro::Task<void> SettingsNotifier::setMdnsScan(bool enabled)
{
    return publishAfter(m_store.setBool(kMdnsScanKey, enabled), [enabled](SettingsState& s) { s.mdnsScan = enabled; });
}

QCoro::Task<void> SettingsNotifier::setMulticastPort(std::optional<int> port)
{
    // Both none and an invalid port such as 0 remove the key and clear the field, matching what
    // readSettings would then find.
    if (!port || !isValidPort(*port))
        return publishAfter(m_store.remove(kMulticastPortKey), [](SettingsState& s) { s.multicastPort.reset(); });
    return publishAfter(m_store.setInt(kMulticastPortKey, *port), [port](SettingsState& s) { s.multicastPort = port; });
}

QCoro::Task<void> SettingsNotifier::setFullNetScan(bool enabled)
{
    return publishAfter(m_store.setBool(kFullNetScanKey, enabled),
        [enabled](SettingsState& s) { s.fullNetScan = enabled; });
}

QCoro::Task<void> SettingsNotifier::setNetwork(NetworkSettingsChange change)
{
    // Values are normalized as in the single setters, and the lambda captures this normalized
    // copy, so store and state get the same values.
    change.port = isValidPort(change.port) ? change.port : kDefaultPort;
    if (change.multicastPort && !isValidPort(*change.multicastPort))
        change.multicastPort.reset();
    // A present int is widened to qint64; an absent one becomes an absent value, the entry that
    // removes the multicast port key.
    const auto intOrNone = [](std::optional<int> value) {
        return value ? std::optional<PreferenceValue>(qint64(*value)) : std::nullopt;
    };
    std::vector<PreferencesStore::Change> changes{
        {kPortKey, qint64(change.port)},
        {kMulticastGroupKey, change.multicastGroup},
        {kMulticastPortKey, intOrNone(change.multicastPort)},
        {kMulticastScanKey, change.multicastScan},
        {kMdnsScanKey, change.mdnsScan},
        {kFullNetScanKey, change.fullNetScan},
    };
    // The range entry is added only on request, so a plain network change leaves both the stored
    // and the published range as they were.
    if (change.storesRange)
        changes.emplace_back(kScanIpRangeKey,
            change.scanIpRange ? std::optional<PreferenceValue>(*change.scanIpRange) : std::nullopt);
    // One setAll write and one setState, so observers never see only part of the network change.
    return publishAfter(m_store.setAll(std::move(changes)), [change](SettingsState& s) {
        s.port = change.port;
        s.multicastGroup = change.multicastGroup;
        s.multicastPort = change.multicastPort;
        s.multicastScan = change.multicastScan;
        s.mdnsScan = change.mdnsScan;
        s.fullNetScan = change.fullNetScan;
        if (change.storesRange)
            s.scanIpRange = change.scanIpRange;
    });
}

QCoro::Task<void> SettingsNotifier::setScanIpRange(std::optional<QString> range)
{
    if (!range)
        return publishAfter(m_store.remove(kScanIpRangeKey), [](SettingsState& s) { s.scanIpRange.reset(); });
    return publishAfter(m_store.setString(kScanIpRangeKey, *range), [range](SettingsState& s) { s.scanIpRange = range; });
}

QCoro::Task<void> SettingsNotifier::setThemeMode(ThemeMode mode)
{
    // Stored by name; readSettings turns a name matching no mode into system.
    return publishAfter(m_store.setString(kThemeModeKey, enumName(mode)), [mode](SettingsState& s) { s.themeMode = mode; });
}

QCoro::Task<void> SettingsNotifier::setPrimaryColor(std::optional<QColor> color)
{
    if (!color)
        return publishAfter(m_store.remove(kPrimaryColorKey), [](SettingsState& s) { s.primaryColor.reset(); });
    // Stored as ARGB, so the state holds the colour as it will read back.
    const QColor stored = colorFromArgb(argbOf(*color));
    return publishAfter(m_store.setInt(kPrimaryColorKey, argbOf(stored)),
        [stored](SettingsState& s) { s.primaryColor = stored; });
}

QCoro::Task<void> SettingsNotifier::setLocale(std::optional<AppLocale> locale)
{
    QPointer<NotifierBase> self(this);
    InterfaceLanguage& translations = m_language;
    // The language is switched first: if the switch throws, nothing is written or published.
    if (locale) {
        auto applying = translations.applyLocale(*locale);
        co_await applying;
    } else {
        auto following = translations.followSystemLocale();
        co_await following;
    }
    if (!self)
        co_return;
    auto writing = locale ? m_store.setString(kLocaleKey, localeTag(*locale)) : m_store.remove(kLocaleKey);
    auto publishing = publishAfter(std::move(writing), [locale](SettingsState& s) { s.locale = locale; });
    co_await publishing;
}

QCoro::Task<void> SettingsNotifier::setAutostart(bool enabled)
{
    return publishAfter(m_store.setBool(kAutostartKey, enabled), [enabled](SettingsState& s) { s.autostart = enabled; });
}

QCoro::Task<void> SettingsNotifier::setCloseToTray(bool enabled)
{
    return publishAfter(m_store.setBool(kCloseToTrayKey, enabled),
        [enabled](SettingsState& s) { s.closeToTray = enabled; });
}

QCoro::Task<void> SettingsNotifier::setHistoryDepth(int depth)
{
    return publishAfter(m_store.setInt(kHistoryDepthKey, depth), [depth](SettingsState& s) { s.historyDepth = depth; });
}

QCoro::Task<void> SettingsNotifier::setSaveHistory(bool enabled)
{
    return publishAfter(m_store.setBool(kSaveHistoryKey, enabled),
        [enabled](SettingsState& s) { s.saveHistory = enabled; });
}

QCoro::Task<void> SettingsNotifier::setBlockUnpaired(bool enabled)
{
    return publishAfter(m_store.setBool(kBlockUnpairedKey, enabled),
        [enabled](SettingsState& s) { s.blockUnpaired = enabled; });
}

QCoro::Task<void> SettingsNotifier::setHideUnpaired(bool enabled)
{
    return publishAfter(m_store.setBool(kHideUnpairedKey, enabled),
        [enabled](SettingsState& s) { s.hideUnpaired = enabled; });
}

QCoro::Task<void> SettingsNotifier::setHideDeviceTypes(QList<DeviceType> types)
{
    const int bits = deviceTypeBits(types);
    // Example: hiding the types of index 0 and 2 stores and publishes 0b101, which is 5.
    return publishAfter(m_store.setInt(kHideDeviceTypesKey, bits), [bits](SettingsState& s) { s.hideDeviceTypes = bits; });
}

QStringList SettingsNotifier::cleanExtensions(const QStringList& extensions)
{
    // Example: {" .MP4", "mp4", "..", "Mkv"} gives {"mp4", "mkv"}. The second entry repeats the
    // first, and the third is only dots and ends up empty.
    QStringList cleaned;
    for (const QString& entry : extensions) {
        QString ext = entry.trimmed().toLower();
        // Every leading dot is removed, not just one, so "..mp4" also becomes mp4.
        while (ext.startsWith(u'.'))
            ext.remove(0, 1);
        if (!ext.isEmpty() && !cleaned.contains(ext))
            cleaned.append(ext);
    }
    return cleaned;
}

QCoro::Task<void> SettingsNotifier::setMediaFileExtensions(QStringList extensions)
{
    const QStringList cleaned = cleanExtensions(extensions);
    return publishAfter(m_store.setStringList(kMediaFileExtensionsKey, cleaned),
        [cleaned](SettingsState& s) { s.mediaFileExtensions = cleaned; });
}

QCoro::Task<void> SettingsNotifier::addMediaFolder(QString folder)
{
    const QString trimmed = folder.trimmed();
    // Duplicates are checked against the trimmed path and the state at call time; the whole new
    // list is written and published.
    if (trimmed.isEmpty() || state().mediaFolders.contains(trimmed))
        return unchanged();
    QStringList next = state().mediaFolders;
    next.append(trimmed);
    return publishAfter(m_store.setStringList(kMediaFoldersKey, next),
        [next](SettingsState& s) { s.mediaFolders = next; });
}

QCoro::Task<void> SettingsNotifier::removeMediaFolder(QString folder)
{
    // Unlike addMediaFolder, the path is matched exactly, without trimming.
    if (!state().mediaFolders.contains(folder))
        return unchanged();
    QStringList next = state().mediaFolders;
    next.removeAll(folder);
    return publishAfter(m_store.setStringList(kMediaFoldersKey, next),
        [next](SettingsState& s) { s.mediaFolders = next; });
}

QCoro::Task<void> SettingsNotifier::setGridView(bool enabled)
{
    return publishAfter(m_store.setBool(kGridViewKey, enabled), [enabled](SettingsState& s) { s.gridView = enabled; });
}

std::unique_ptr<SettingsNotifier> createSettingsNotifier(StateContainer& container)
{
    // The store first: a start-up that gave none fails with that.
    PreferencesStore& store = *container.read(persistenceProvider).preferences;
    return std::make_unique<SettingsNotifier>(store, container.read(interfaceLanguageProvider));
}

} // namespace couchwave
