#pragma once

#include "core/interface_language.h"
#include "core/notifier.h"
#include "core/settings_state.h"
#include "core/state_container.h"

#include <QCoroTask>

#include <functional>

namespace couchwave {

class PreferencesStore;

// The network settings a dialog collects, stored together.
struct NetworkSettingsChange
{
    // Outside 1..65535 stores 41286.
    int port = kDefaultPort;
    QString multicastGroup;
    // None or outside 1..65535 removes the key.
    std::optional<int> multicastPort;
    bool multicastScan = true;
    bool mdnsScan = true;
    bool fullNetScan = true;
    // Whether the range is stored too; a range of none removes the key.
    bool storesRange = false;
    std::optional<QString> scanIpRange;
};

// Holds the settings and is, after start-up, the only writer of their keys. Every setter
// writes the store, waits for the write and only then publishes a copy of the state as it
// is at that moment with the one field changed; a failed write throws PreferencesError
// from the setter and leaves state and store unchanged. The effects of a change (server
// restart, window brightness, launch at login) belong to the caller.
class SettingsNotifier : public Notifier<SettingsState>
{
public:
    // The store must outlive the notifier (the container makes it first).
    SettingsNotifier(PreferencesStore& store, InterfaceLanguage& language);

    QCoro::Task<void> setDeviceName(QString name);
    // Outside 1..65535 stores and publishes 41286.
    QCoro::Task<void> setPort(int port);
    QCoro::Task<void> setMulticastScan(bool enabled);
    QCoro::Task<void> setMdnsScan(bool enabled);
    // None or outside 1..65535 removes the key: the server port is used.
    QCoro::Task<void> setMulticastPort(std::optional<int> port);
    QCoro::Task<void> setFullNetScan(bool enabled);
    // Every value of the change in one write, and one new state: all of them are stored,
    // or, when the write fails, none.
    QCoro::Task<void> setNetwork(NetworkSettingsChange change);
    // None removes the key.
    QCoro::Task<void> setScanIpRange(std::optional<QString> range);
    QCoro::Task<void> setThemeMode(ThemeMode mode);
    // None removes the key: the system's dynamic colours.
    QCoro::Task<void> setPrimaryColor(std::optional<QColor> color);
    // A language becomes current and its tag is stored; none follows the system's
    // languages again and removes the key.
    QCoro::Task<void> setLocale(std::optional<AppLocale> locale);
    QCoro::Task<void> setAutostart(bool enabled);
    QCoro::Task<void> setCloseToTray(bool enabled);
    // Callers clamp it.
    QCoro::Task<void> setHistoryDepth(int depth);
    QCoro::Task<void> setSaveHistory(bool enabled);
    QCoro::Task<void> setBlockUnpaired(bool enabled);
    QCoro::Task<void> setHideUnpaired(bool enabled);
    QCoro::Task<void> setHideDeviceTypes(QList<DeviceType> types);
    // Each entry trimmed, lower-cased and stripped of leading dots; empty results and
    // repeats dropped, first occurrence and order kept.
    QCoro::Task<void> setMediaFileExtensions(QStringList extensions);
    // Trimmed; nothing happens when it is empty or already listed.
    QCoro::Task<void> addMediaFolder(QString folder);
    // Removes every equal entry; nothing happens when it is not listed.
    QCoro::Task<void> removeMediaFolder(QString folder);
    QCoro::Task<void> setGridView(bool enabled);

    static QStringList cleanExtensions(const QStringList& extensions);

private:
    // Awaits the write, then publishes the current state changed by `change`.
    QCoro::Task<void> publishAfter(QCoro::Task<void> write, std::function<void(SettingsState&)> change);
    static QCoro::Task<void> unchanged();

    PreferencesStore& m_store;
    InterfaceLanguage& m_language;
};

// Made from the store of persistenceProvider by readSettings.
std::unique_ptr<SettingsNotifier> createSettingsNotifier(StateContainer& container);
inline constexpr Provider<SettingsNotifier> settingsProvider{"settingsProvider", &createSettingsNotifier};

} // namespace couchwave
