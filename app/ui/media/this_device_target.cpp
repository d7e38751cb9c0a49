/*
 * Drives this device's player for the remote control panel through a shared ThisDeviceMedia and
 * records each local command in the history. Each command method builds a LocalRecorder from the
 * favourite record, the device and the translated this-device label. It then hands that recorder
 * to a free coroutine that takes it by value, so the coroutine can finish and record after the
 * target is gone. On failure the coroutine records a failed entry with a reason code and then
 * rethrows or throws a CommandError; on success it records a performed entry.
 */
#include "ui/media/this_device_target.h"

#include "i18n/translation_settings.h"
#include "net/request_error.h"
#include "ui/media/this_device_media.h"

#include <QLoggingCategory>

namespace couchwave {

Q_LOGGING_CATEGORY(lcRemoteControlPanel, "RemoteControlPanel")

namespace {

// This device's history entries. Kept by value, with the media they go through: a local
// command is recorded even when the panel was closed while it ran.
struct LocalRecorder
{
    // Shared ownership keeps the media alive for as long as any running command still holds this
    // recorder.
    std::shared_ptr<ThisDeviceMedia> media;
    QString alias;
    DeviceType deviceType = DeviceType::thisDevice;
    QString fingerprint;
    QString ip;

    // Combines the stored device fields with the per-call details into one local entry and passes
    // it to the media's best-effort record.
    void operator()(MediaAction action, MediaHistoryResult result, std::optional<QString> reason = std::nullopt,
        std::optional<QString> url = std::nullopt, std::optional<QString> fileId = std::nullopt,
        std::optional<MediaHistoryPlaybackState> playback = std::nullopt,
        std::optional<bool> mute = std::nullopt) const
    {
        MediaHistoryEntry entry;
        entry.command = action;
        entry.direction = MediaHistoryDirection::local;
        entry.result = result;
        entry.alias = alias;
        entry.deviceType = deviceType;
        entry.fingerprint = fingerprint;
        entry.ip = ip;
        entry.reason = std::move(reason);
        entry.url = std::move(url);
        entry.fileId = std::move(fileId);
        entry.playbackState = playback;
        entry.systemMuted = mute;
        media->record(std::move(entry));
    }
};

// This device's entries as the panel's record names it, with the alias in the current language.
LocalRecorder recorderOf(std::shared_ptr<ThisDeviceMedia> media, const TranslationSettings& texts,
    const FavoriteDevice& favorite, const Device& device)
{
    // The alias is the translated label of the this-device type, not the favourite's alias; the
    // type and fingerprint come from the favourite and the IP comes from the device.
    return LocalRecorder{std::move(media), texts.deviceTypeLabel(int(DeviceType::thisDevice)), favorite.deviceType,
        favorite.fingerprint, device.ip};
}

QCoro::Task<MediaStateResult> readLocalState(std::shared_ptr<ThisDeviceMedia> media)
{
    auto reading = media->state();
    co_return MediaStateResult{co_await reading, true};
}

QCoro::Task<void> runLocal(LocalRecorder record, MediaAction action, std::optional<MediaHistoryPlaybackState> playback,
    std::optional<bool> mute)
{
    // The reason depends on the failure: "unsupported" for an unsupported operation, the
    // exception's own code for a native media failure, and "server-error" for anything else. The
    // exception is rethrown in every case, so the caller still sees it.
    try {
        auto performing = record.media->perform(action);
        co_await performing;
    } catch (const UnsupportedOperationException&) {
        record(action, MediaHistoryResult::failed, QStringLiteral("unsupported"));
        throw;
    } catch (const NativeMediaException& e) {
        qCWarning(lcRemoteControlPanel).noquote() << QStringLiteral("Media action failed: ") + wireName(action)
                + QStringLiteral(": ") + e.message();
        record(action, MediaHistoryResult::failed, e.code());
        throw;
    } catch (...) {
        qCWarning(lcRemoteControlPanel).noquote() << QStringLiteral("Media action failed: ") + wireName(action)
                + QStringLiteral(": ") + errorText(std::current_exception());
        record(action, MediaHistoryResult::failed, QStringLiteral("server-error"));
        throw;
    }
    // Only a successful action stores the playback state and mute the caller expected; they are
    // passed in, not read back from the player.
    record(action, MediaHistoryResult::performed, std::nullopt, std::nullopt, std::nullopt, playback, mute);
}

QCoro::Task<void> openUrlLocally(LocalRecorder record, QUrl url, QString failedText)
{
    const QString text = url.toString();
    auto launching = record.media->launchUrl(url);
    const bool opened = co_await launching;
    // A launch that returns false records a server-error entry, then throws the failure text the
    // caller translated beforehand.
    if (!opened) {
        record(MediaAction::openUrl, MediaHistoryResult::failed, QStringLiteral("server-error"), text);
        throw CommandError(failedText);
    }
    record(MediaAction::openUrl, MediaHistoryResult::performed, std::nullopt, text);
}

QCoro::Task<void> openFileLocally(LocalRecorder record, std::optional<QString> path, MediaFileDto file,
    QString notAvailableText, QString failedText)
{
    // No path means resolve found no file for this id, so no open is tried. The file's name goes
    // into the entry's url field and its id into fileId.
    if (!path) {
        record(MediaAction::openFile, MediaHistoryResult::failed, QStringLiteral("invalid-file"), file.name, file.id);
        throw CommandError(notAvailableText);
    }
    auto opening = record.media->openFile(*path);
    const bool opened = co_await opening;
    if (!opened) {
        record(MediaAction::openFile, MediaHistoryResult::failed, QStringLiteral("server-error"), file.name, file.id);
        throw CommandError(failedText);
    }
    record(MediaAction::openFile, MediaHistoryResult::performed, std::nullopt, file.name, file.id);
}

} // namespace

ThisDeviceTarget::ThisDeviceTarget(FavoriteDevice favorite, Device device, std::shared_ptr<ThisDeviceMedia> media,
    const TranslationSettings& texts)
    : m_favorite(std::move(favorite))
    , m_device(std::move(device))
    , m_media(std::move(media))
    , m_texts(texts)
{
}

QCoro::Task<MediaStateResult> ThisDeviceTarget::readState(Device)
{
    return readLocalState(m_media);
}

QCoro::Task<void> ThisDeviceTarget::recheck(Device)
{
    // This device is always there.
    co_return;
}

QCoro::Task<void> ThisDeviceTarget::perform(MediaAction action, Device,
    std::optional<MediaHistoryPlaybackState> expectedPlayback, std::optional<bool> expectedMute)
{
    // A fresh recorder is built for every command, so the alias follows the language in effect
    // when the command starts.
    return runLocal(recorderOf(m_media, m_texts, m_favorite, m_device), action, expectedPlayback, expectedMute);
}

QCoro::Task<void> ThisDeviceTarget::openUrl(Device, QUrl url)
{
    // The failure text is translated before the coroutine starts, so the coroutine never reads the
    // translation settings.
    const QString failedText = m_texts.currentTranslations().common().actionFailed();
    return openUrlLocally(recorderOf(m_media, m_texts, m_favorite, m_device), std::move(url), failedText);
}

QCoro::Task<MediaFileListDto> ThisDeviceTarget::listFiles(Device)
{
    return m_media->scan();
}

QCoro::Task<void> ThisDeviceTarget::openFile(Device, MediaFileDto file)
{
    const Translations t = m_texts.currentTranslations();
    // The id is resolved synchronously against the current settings. A missing path is handled
    // inside the coroutine, so it still leaves a history entry.
    std::optional<QString> path = m_media->resolve(file.id);
    return openFileLocally(recorderOf(m_media, m_texts, m_favorite, m_device), std::move(path), std::move(file),
        t.files().fileNotAvailable(), t.common().actionFailed());
}

QCoro::Task<bool> ThisDeviceTarget::explainFailure(NativeMediaException error)
{
    return m_media->explainFailure(std::move(error));
}

QString ThisDeviceTarget::resultText(const Translations& texts, const ResultTextArgs& args, const QString&) const
{
    return localResultText(texts, args);
}

} // namespace couchwave
