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
#include "ui/media/file_browser_route.h"
#include "ui/media/remote_control_panel_model.h"
#include "ui/media/remote_panel_parts.h"
#include "ui/shell/accessibility_permission.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"
#include "wiring/screen_sources.h"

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

// Both outlive the dialog: the container owns them.
QCoro::Task<std::optional<QString>> askForUrl(
    Navigator& navigator, const TranslationSettings& translations, std::optional<QString> initialText)
{
    const Translations texts = translations.currentTranslations();
    // One line on the desktop, where Enter submits.
    auto opened = navigator.open<QString>(Route::dialog(QStringLiteral("TextInputDialog"))
            .with(QStringLiteral("title"), texts.actions().openUrl())
            .with(QStringLiteral("initialText"), initialText.value_or(QString()))
            .with(QStringLiteral("hint"), QStringLiteral("https://"))
            .with(QStringLiteral("digitsOnly"), false)
            .with(QStringLiteral("multiline"), false));
    co_return co_await std::move(opened.result);
}

} // namespace

// Each callback keeps its own copy of `s`.
void openRemotePanel(const ScreenSources& s, const FavoriteDevice& favorite, const Device& device, bool isThisDevice)
{
    const NativeMediaBridge* bridge = &s.container.read(nativeMediaBridgeProvider);
    // Filled in once the sheet is open; the panel closes itself through it.
    const auto handle = std::make_shared<RouteHandle>();

    RemotePanelParts parts;
    parts.favorite = favorite;
    parts.device = device;
    parts.isThisDevice = isThisDevice;
    parts.pairedRecord = [s](const QString& fingerprint) -> std::optional<FavoriteDevice> {
        std::optional<FavoriteDevice> found;
        for (const FavoriteDevice& record : s.favorites.state())
            if (record.fingerprint.toLower() == fingerprint)
                found = record;
        return found;
    };
    parts.nearbyDevice = [s](const QString& fingerprint) { return s.nearby.deviceByFingerprint(fingerprint); };
    parts.fetchState = [s](Device target) { return s.commands.fetchMediaState(std::move(target)); };
    parts.sighted = [s](Device target) { s.nearby.upsertDevice(target); };
    parts.refreshNearby = [s](Device target) { return refreshNearbyDevice(s.nearby, std::move(target)); };
    parts.sendAction = [s](MediaAction action, Device target, std::optional<MediaHistoryPlaybackState> playback,
                           std::optional<bool> mute) {
        return s.commands.sendMediaAction(action, std::move(target), playback, mute);
    };
    parts.sendUrl = [s](Device target, QString url) { return s.commands.openUrl(std::move(target), std::move(url)); };
    parts.listFiles = [s](Device target) { return s.commands.listFiles(std::move(target)); };
    parts.sendFile = [s](QString id, QString name, Device target) {
        return s.commands.openFile(std::move(id), std::move(name), std::move(target));
    };
    parts.localState = [bridge] { return bridge->getMediaState(); };
    parts.performLocal = [bridge](MediaAction action) { return bridge->perform(action); };
    parts.launchUrl = [s](QUrl url) { return launchExternalUrl(s.urls, std::move(url)); };
    parts.scanLocal = [s] {
        return scanMediaFiles(extensionSet(s.settings.state().mediaFileExtensions), s.settings.state().mediaFolders);
    };
    parts.resolveLocal = [s](const QString& id) {
        return resolveMediaFile(extensionSet(s.settings.state().mediaFileExtensions), id, s.settings.state().mediaFolders);
    };
    parts.openLocalFile = [bridge](QString path) { return bridge->openFile(std::move(path)); };
    // Best effort: a history that cannot be stored never fails the command.
    parts.record = [s](MediaHistoryEntry entry) {
        const MediaAction action = entry.command;
        recordBestEffort(s.history, std::move(entry), lcHistory(),
            QStringLiteral("Failed to record local command ") + wireName(action));
    };
    parts.accessibilityError = [bridge, screens = screenPrompts(s)](QString code, QString message) {
        return handleAccessibilityError(
            NativeMediaException(std::move(code), std::move(message)), screens, bridge->channel());
    };
    parts.clipboardText = [] {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text() : QString();
    };
    parts.askUrl = [s](std::optional<QString> initialText) {
        return askForUrl(s.navigator, s.texts, std::move(initialText));
    };
    parts.browseFiles = [s](FileBrowserInput input) {
        return openFileBrowser(s.navigator, s.settings, s.texts, std::move(input));
    };
    parts.close = [handle] { handle->close(); };

    auto model = std::make_unique<RemoteControlPanelModel>(parts, s.notices, s.texts, SystemClock::instance());
    RemoteControlPanelModel* panel = model.get();
    // The panel picks its own record and device out of every change of the two lists.
    QObject::connect(&s.nearby, &NotifierBase::stateChanged, panel, &RemoteControlPanelModel::refresh);
    QObject::connect(&s.favorites, &NotifierBase::stateChanged, panel, &RemoteControlPanelModel::refresh);
    QObject::connect(&s.texts, &TranslationSettings::translationsChanged, panel, &RemoteControlPanelModel::changed);
    auto opened = s.navigator.open<bool>(
        Route::sheet(QStringLiteral("RemoteControlPanel")).withModel(std::move(model)));
    *handle = opened.handle;
}

} // namespace couchwave
