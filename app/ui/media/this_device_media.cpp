/*
 * Implements the local media interface by forwarding each call to collaborators held by reference.
 * Player state, predictions, actions and file opening go to the native bridge, and URLs go to the
 * URL launcher. Scans and id lookups go to the media library helpers together with the current
 * settings, failure explanations go to the accessibility handler, and history entries go to the
 * history notifier. Scan and resolve read the settings on every call, so a changed folder or
 * extension list applies from the next call.
 */
#include "ui/media/this_device_media.h"

#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "protocol/media_library.h"
#include "protocol/url_launcher.h"
#include "ui/shell/accessibility_permission.h"

#include <QSet>

namespace couchwave {

namespace {

QSet<QString> extensionSet(const QStringList& extensions)
{
    // Duplicate extensions in the settings collapse into one set entry.
    return QSet<QString>(extensions.begin(), extensions.end());
}

} // namespace

BackEndMedia::BackEndMedia(const NativeMediaBridge& bridge, UrlLauncher& urls, const SettingsNotifier& settings,
    MediaIdTable& mediaIds, HistoryNotifier& history, ScreenPrompts screens)
    : m_bridge(bridge)
    , m_urls(urls)
    , m_settings(settings)
    , m_mediaIds(mediaIds)
    , m_history(history)
    , m_screens(screens)
{
}

QCoro::Task<MediaState> BackEndMedia::state()
{
    return m_bridge.getMediaState();
}

QCoro::Task<ActionOutcome> BackEndMedia::predictOutcome(MediaAction action)
{
    return m_bridge.predictOutcome(action);
}

QCoro::Task<void> BackEndMedia::perform(MediaAction action)
{
    return m_bridge.perform(action);
}

QCoro::Task<bool> BackEndMedia::launchUrl(QUrl url)
{
    return launchExternalUrl(m_urls, std::move(url));
}

QCoro::Task<MediaFileListDto> BackEndMedia::scan()
{
    const SettingsState& settings = m_settings.state();
    return scanMediaFiles(extensionSet(settings.mediaFileExtensions), settings.mediaFolders, {}, m_mediaIds);
}

std::optional<QString> BackEndMedia::resolve(const QString& fileId)
{
    const SettingsState& settings = m_settings.state();
    return resolveMediaFile(extensionSet(settings.mediaFileExtensions), fileId, settings.mediaFolders, m_mediaIds);
}

QCoro::Task<bool> BackEndMedia::openFile(QString path)
{
    return m_bridge.openFile(std::move(path));
}

QCoro::Task<bool> BackEndMedia::explainFailure(NativeMediaException error)
{
    return handleAccessibilityError(std::move(error), m_screens, m_bridge.channel());
}

void BackEndMedia::record(MediaHistoryEntry entry)
{
    // The action is read before the entry is moved into the history call, because the failure text
    // still needs its wire name.
    const MediaAction action = entry.command;
    recordBestEffort(m_history, std::move(entry), lcHistory(),
        QStringLiteral("Failed to record local command ") + wireName(action));
}

} // namespace couchwave
