#include "wiring/remote_panel_factory.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_refresh.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/accessibility_permission.h"
#include "ui/file_browser_route.h"
#include "ui/navigator.h"
#include "ui/remote_control_panel_model.h"
#include "ui/remote_panel_parts.h"
#include "ui/snackbar_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

#include <memory>

namespace couchwave {

namespace {

QSet<QString> extensionSet(const QStringList& extensions)
{
    return QSet<QString>(extensions.begin(), extensions.end());
}

QCoro::Task<std::optional<QString>> askForUrl(std::optional<QString> initialText)
{
    const Translations texts = TranslationSettings::instance().currentTranslations();
    // One line on the desktop, where Enter submits.
    auto opened = Navigator::instance().open<QString>(Route::dialog(QStringLiteral("TextInputDialog"))
            .with(QStringLiteral("title"), texts.actions().openUrl())
            .with(QStringLiteral("initialText"), initialText.value_or(QString()))
            .with(QStringLiteral("hint"), QStringLiteral("https://"))
            .with(QStringLiteral("digitsOnly"), false)
            .with(QStringLiteral("multiline"), false));
    co_return co_await std::move(opened.result);
}

} // namespace

void openRemotePanel(StateContainer& container, const FavoriteDevice& favorite, const Device& device, bool isThisDevice)
{
    NearbyDevicesNotifier* nearby = &container.read(nearbyDevicesProvider);
    FavoriteDevicesNotifier* favorites = &container.read(favoriteDevicesProvider);
    CommandClient* commands = &container.read(commandClientProvider);
    SettingsNotifier* settings = &container.read(settingsProvider);
    HistoryNotifier* history = &container.read(historyProvider);
    const NativeMediaBridge* bridge = &container.read(nativeMediaBridgeProvider);
    UrlLauncher* launcher = &container.read(urlLauncherProvider);
    // Filled in once the sheet is open; the panel closes itself through it.
    const auto handle = std::make_shared<RouteHandle>();

    RemotePanelParts parts;
    parts.favorite = favorite;
    parts.device = device;
    parts.isThisDevice = isThisDevice;
    parts.pairedRecord = [favorites](const QString& fingerprint) -> std::optional<FavoriteDevice> {
        std::optional<FavoriteDevice> found;
        for (const FavoriteDevice& record : favorites->state())
            if (record.fingerprint.toLower() == fingerprint)
                found = record;
        return found;
    };
    parts.nearbyDevice = [nearby](const QString& fingerprint) -> std::optional<Device> {
        for (const Device& listed : nearby->orderedDevices())
            if (listed.fingerprint.toLower() == fingerprint)
                return listed;
        return std::nullopt;
    };
    parts.fetchState = [commands](Device target) { return commands->fetchMediaState(std::move(target)); };
    parts.sighted = [nearby](Device target) { nearby->upsertDevice(target); };
    parts.refreshNearby = [nearby](Device target) { return refreshNearbyDevice(*nearby, std::move(target)); };
    parts.sendAction = [commands](MediaAction action, Device target, std::optional<MediaHistoryPlaybackState> playback,
                           std::optional<bool> mute) {
        return commands->sendMediaAction(action, std::move(target), playback, mute);
    };
    parts.sendUrl = [commands](Device target, QString url) { return commands->openUrl(std::move(target), std::move(url)); };
    parts.listFiles = [commands](Device target) { return commands->listFiles(std::move(target)); };
    parts.sendFile = [commands](QString id, QString name, Device target) {
        return commands->openFile(std::move(id), std::move(name), std::move(target));
    };
    parts.localState = [bridge] { return bridge->getMediaState(); };
    parts.performLocal = [bridge](MediaAction action) { return bridge->perform(action); };
    parts.launchUrl = [launcher](QUrl url) { return launchExternalUrl(*launcher, std::move(url)); };
    parts.scanLocal = [settings] {
        return scanMediaFiles(extensionSet(settings->state().mediaFileExtensions), settings->state().mediaFolders);
    };
    parts.resolveLocal = [settings](const QString& id) {
        return resolveMediaFile(extensionSet(settings->state().mediaFileExtensions), id, settings->state().mediaFolders);
    };
    parts.openLocalFile = [bridge](QString path) { return bridge->openFile(std::move(path)); };
    // Best effort: a history that cannot be stored never fails the command.
    parts.record = [history](MediaHistoryEntry entry) {
        const MediaAction action = entry.command;
        recordBestEffort(*history, std::move(entry), lcHistory(),
            QStringLiteral("Failed to record local command ") + wireName(action));
    };
    parts.accessibilityError = [bridge](QString code, QString message) {
        return handleAccessibilityError(NativeMediaException(std::move(code), std::move(message)), bridge->channel());
    };
    parts.clipboardText = [] {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text() : QString();
    };
    parts.askUrl = &askForUrl;
    parts.browseFiles = [settings](FileBrowserInput input) {
        return openFileBrowser(Navigator::instance(), *settings, TranslationSettings::instance(), std::move(input));
    };
    parts.close = [handle] { handle->close(); };

    auto model = std::make_unique<RemoteControlPanelModel>(
        parts, SnackbarService::instance(), TranslationSettings::instance(), SystemClock::instance());
    RemoteControlPanelModel* panel = model.get();
    // The panel picks its own record and device out of every change of the two lists.
    QObject::connect(nearby, &NotifierBase::stateChanged, panel, &RemoteControlPanelModel::refresh);
    QObject::connect(favorites, &NotifierBase::stateChanged, panel, &RemoteControlPanelModel::refresh);
    QObject::connect(&TranslationSettings::instance(), &TranslationSettings::translationsChanged, panel,
        &RemoteControlPanelModel::changed);
    auto opened = Navigator::instance().open<bool>(
        Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(model)));
    *handle = opened.handle;
}

} // namespace couchwave
