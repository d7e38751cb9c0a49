#pragma once

#include "core/media_records.h"
#include "protocol/native_media_bridge.h"
#include "ui/shell/screen_prompts.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace couchwave {

class HistoryNotifier;
class MediaIdTable;
class SettingsNotifier;
class UrlLauncher;

// This device's media as the screens act on it: the state and actions of its player, URLs
// and media files opened here, and the history these local commands leave.
class ThisDeviceMedia
{
public:
    virtual ~ThisDeviceMedia() = default;

    virtual QCoro::Task<MediaState> state() = 0;
    // What `action` is expected to leave; never fails.
    virtual QCoro::Task<ActionOutcome> predictOutcome(MediaAction action) = 0;
    virtual QCoro::Task<void> perform(MediaAction action) = 0;
    // False when the URL could not be opened.
    virtual QCoro::Task<bool> launchUrl(QUrl url) = 0;
    // The media files of the library's folders.
    virtual QCoro::Task<MediaFileListDto> scan() = 0;
    // The path of the file a scan gave `fileId`, while it is still in the library.
    virtual std::optional<QString> resolve(const QString& fileId) = 0;
    virtual QCoro::Task<bool> openFile(QString path) = 0;
    // True when the failure was the missing accessibility permission, whose explanation it
    // then showed.
    virtual QCoro::Task<bool> explainFailure(NativeMediaException error) = 0;
    // Best effort: a history that cannot be stored never fails the command.
    virtual void record(MediaHistoryEntry entry) = 0;
};

// Through the media back end, the library settings, the history and the screens that explain
// a missing permission, which must all outlive it. What it starts never needs the object
// itself, so it may go while a task runs.
class BackEndMedia final : public ThisDeviceMedia
{
public:
    BackEndMedia(const NativeMediaBridge& bridge, UrlLauncher& urls, const SettingsNotifier& settings,
        MediaIdTable& mediaIds, HistoryNotifier& history, ScreenPrompts screens);

    QCoro::Task<MediaState> state() override;
    QCoro::Task<ActionOutcome> predictOutcome(MediaAction action) override;
    QCoro::Task<void> perform(MediaAction action) override;
    QCoro::Task<bool> launchUrl(QUrl url) override;
    QCoro::Task<MediaFileListDto> scan() override;
    std::optional<QString> resolve(const QString& fileId) override;
    QCoro::Task<bool> openFile(QString path) override;
    QCoro::Task<bool> explainFailure(NativeMediaException error) override;
    void record(MediaHistoryEntry entry) override;

private:
    const NativeMediaBridge& m_bridge;
    UrlLauncher& m_urls;
    const SettingsNotifier& m_settings;
    MediaIdTable& m_mediaIds;
    HistoryNotifier& m_history;
    ScreenPrompts m_screens;
};

} // namespace couchwave
