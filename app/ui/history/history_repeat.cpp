/*
 * Repeats a history entry and reports the outcome. repeatEntry picks the path. Outgoing entries go
 * through repeatToDevice to the RemoteCommands implementation. The rest go through repeatLocally,
 * which dispatches by command to the media-action, URL or file helper. Local helpers write their
 * own history record through recordLocal, stamped as this device; failLocally turns a checked
 * failure into a failed record plus an error notice. Thrown failures rise to repeatEntry, which
 * hands them to showFailure, so the media layer may explain a native failure before a generic
 * notice appears.
 */
#include "ui/history/history_repeat.h"

#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/url_launcher.h"
#include "ui/media/remote_panel_rules.h"
#include "ui/media/this_device_media.h"
#include "ui/shell/failure_notice.h"
#include "ui/shell/notices.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHistoryRepeat, "HistoryTab")

namespace couchwave {

namespace {

// Reason codes written into failed local records.
const QString kUnsupported = QStringLiteral("unsupported");
const QString kInvalidUrl = QStringLiteral("invalid-url");
const QString kInvalidFile = QStringLiteral("invalid-file");
const QString kServerError = QStringLiteral("server-error");

} // namespace

QCoro::Task<void> CommandClientCommands::sendMediaAction(MediaAction action, Device device)
{
    // Forwarding to the client and awaiting it lets a thrown failure leave through this task to
    // its caller.
    auto sending = m_client.sendMediaAction(action, std::move(device));
    co_await sending;
}

QCoro::Task<void> CommandClientCommands::openUrl(Device device, QString url)
{
    auto sending = m_client.openUrl(std::move(device), std::move(url));
    co_await sending;
}

QCoro::Task<void> CommandClientCommands::openFile(QString fileId, QString fileName, Device device)
{
    auto sending = m_client.openFile(std::move(fileId), std::move(fileName), std::move(device));
    co_await sending;
}

void HistoryRepeater::showError(const QString& text)
{
    m_notices.showError(text, SnackbarPosition::top);
}

HistoryRepeater::Outcome HistoryRepeater::failLocally(MediaAction action, MediaHistoryEntry fields,
    const QString& reason, const QString& notice)
{
    fields.reason = reason;
    recordLocal(action, MediaHistoryResult::failed, std::move(fields));
    showError(notice);
    // The default Outcome has performed set to false, so repeatEntry shows no success notice after
    // this error.
    return Outcome{};
}

void HistoryRepeater::recordLocal(MediaAction action, MediaHistoryResult result, MediaHistoryEntry fields)
{
    // Overwrites the identity fields with this device's current state, whatever `fields` carried,
    // so a repeat is recorded as a local run of this device.
    const Device me = m_thisDevice.state();
    fields.command = action;
    fields.direction = MediaHistoryDirection::local;
    fields.result = result;
    // The alias is the translated name for this device; QList::value yields an empty string if the
    // list is shorter.
    fields.alias = m_texts.currentTranslations().devices().deviceTypes().value(int(DeviceType::thisDevice));
    fields.deviceType = me.deviceType;
    fields.fingerprint = me.fingerprint;
    fields.ip = me.ip;
    m_media.record(std::move(fields));
}

QCoro::Task<void> HistoryRepeater::repeatEntry(RepeatTarget target, std::function<bool()> stillShown)
{
    // The parts outlive the repeater's owner, which may go while a repeat runs.
    const MediaHistoryEntry& entry = target.entry;
    // The failure is kept and handled after the try block because co_await is not allowed inside a
    // catch handler.
    std::exception_ptr failure;
    try {
        Outcome outcome;
        if (entry.direction == MediaHistoryDirection::outgoing) {
            auto sending = repeatToDevice(target);
            const bool sent = co_await sending;
            // An outgoing repeat has no fresh state to report, so the entry's recorded playback
            // state and mute carry over. `sent` is false when repeatToDevice has already shown why
            // it did not send.
            outcome = {entry.playbackState, sent, entry.systemMuted};
        } else {
            auto running = repeatLocally(entry);
            outcome = co_await running;
        }
        // A closed tab gets no success notice, and a run that did not perform has already shown
        // its error. Failures thrown above still reach showFailure either way.
        if (!stillShown() || !outcome.performed)
            co_return;
        const Translations texts = m_texts.currentTranslations();
        // An entry keeps an opened file's name in its url.
        const ResultTextArgs args{entry.command, entry.url, entry.url, outcome.playbackState, outcome.systemMuted};
        const QString text = entry.direction == MediaHistoryDirection::outgoing
            ? outgoingResultText(texts, args, target.deviceName)
            : localResultText(texts, args);
        m_notices.show(text, SnackbarPosition::top);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto showing = showFailure(failure);
        co_await showing;
    }
}

QCoro::Task<void> HistoryRepeater::showFailure(std::exception_ptr failure)
{
    // The failures speak for themselves here: the entry names its device in the list.
    const FailureTexts texts{.fallback = m_texts.currentTranslations().common().actionFailed()};
    const FailureNotice notice = failureNotice(failure, texts);
    // When the media layer handles a native failure itself (its call yields true), the generic
    // notice is skipped.
    if (notice.native) {
        auto explaining = m_media.explainFailure(*notice.native);
        if (co_await explaining)
            co_return;
    }
    showError(notice.text);
}

QCoro::Task<bool> HistoryRepeater::repeatToDevice(const RepeatTarget& target)
{
    const MediaHistoryEntry& entry = target.entry;
    const Translations texts = m_texts.currentTranslations();
    // The device must be paired and also found nearby; otherwise the offline notice names it by
    // its full name.
    if (!target.paired || !target.nearby) {
        showError(texts.devices().isOffline(target.deviceName));
        co_return false;
    }
    const bool opensSomething = entry.command == MediaAction::openUrl || entry.command == MediaAction::openFile;
    // Open commands need their target: a URL for openUrl, a file id for openFile. Other commands
    // need neither, because opensSomething is false for them.
    const bool hasTarget = entry.command == MediaAction::openUrl ? entry.url.has_value() : entry.fileId.has_value();
    if (opensSomething && !hasTarget) {
        showError(texts.common().unsupported());
        co_return false;
    }
    RemoteCommands& remote = m_remote;
    // Only the chosen branch's request is made. A file whose name is missing from `url` falls back
    // to its id as the name.
    auto sending = entry.command == MediaAction::openUrl ? remote.openUrl(*target.nearby, *entry.url)
        : entry.command == MediaAction::openFile
        ? remote.openFile(*entry.fileId, entry.url.value_or(*entry.fileId), *target.nearby)
        : remote.sendMediaAction(entry.command, *target.nearby);
    co_await sending;
    // True only after the request has finished; a thrown failure skips this line and reaches
    // repeatEntry.
    co_return true;
}

QCoro::Task<HistoryRepeater::Outcome> HistoryRepeater::repeatLocally(const MediaHistoryEntry& entry)
{
    auto running = entry.command == MediaAction::openUrl ? repeatOpenUrlLocally(entry)
        : entry.command == MediaAction::openFile           ? repeatOpenFileLocally(entry)
                                                           : repeatMediaActionLocally(entry.command);
    co_return co_await running;
}

QCoro::Task<HistoryRepeater::Outcome> HistoryRepeater::repeatMediaActionLocally(MediaAction action)
{
    // The expected playback state and mute are predicted before the action runs, from the state
    // the action starts from.
    auto predicting = m_media.predictOutcome(action);
    const ActionOutcome expected = co_await predicting;
    MediaHistoryEntry fields;
    fields.playbackState = expected.playbackState;
    fields.systemMuted = expected.systemMuted;
    std::exception_ptr failure;
    QString reason;
    try {
        auto performing = m_media.perform(action);
        co_await performing;
    } catch (const UnsupportedOperationException&) {
        failure = std::current_exception();
        reason = kUnsupported;
    } catch (const NativeMediaException& e) {
        failure = std::current_exception();
        reason = e.code();
        qCWarning(lcHistoryRepeat).noquote() << QStringLiteral("Media action failed: ") + wireName(action)
                + QStringLiteral(": ") + e.message();
    } catch (...) {
        failure = std::current_exception();
        reason = kServerError;
    }
    // A failed record carries only the reason, not the predicted state. Rethrowing after recording
    // lets repeatEntry show the notice through showFailure.
    if (failure) {
        MediaHistoryEntry failed;
        failed.reason = reason;
        recordLocal(action, MediaHistoryResult::failed, std::move(failed));
        std::rethrow_exception(failure);
    }
    // Success records the predicted state and returns it for the result text.
    recordLocal(action, MediaHistoryResult::performed, fields);
    co_return Outcome{expected.playbackState, true, expected.systemMuted};
}

QCoro::Task<HistoryRepeater::Outcome> HistoryRepeater::repeatOpenUrlLocally(const MediaHistoryEntry& entry)
{
    const Translations texts = m_texts.currentTranslations();
    MediaHistoryEntry fields;
    // Without a URL, the failed record carries none.
    if (!entry.url)
        co_return failLocally(MediaAction::openUrl, std::move(fields), kUnsupported, texts.common().unsupported());
    const std::optional<QUrl> parsed = parseAllowedUrl(*entry.url);
    if (!parsed) {
        // A URL that is not accepted is recorded as given, so the history shows what was tried.
        fields.url = entry.url;
        co_return failLocally(MediaAction::openUrl, std::move(fields), kInvalidUrl, texts.common().invalidUrl());
    }
    // A parsed URL is recorded in the form QUrl::toString gives.
    fields.url = parsed->toString();
    auto launching = m_media.launchUrl(*parsed);
    const bool opened = co_await launching;
    if (!opened)
        co_return failLocally(MediaAction::openUrl, std::move(fields), kServerError, texts.common().actionFailed());
    recordLocal(MediaAction::openUrl, MediaHistoryResult::performed, fields);
    co_return Outcome{std::nullopt, true, std::nullopt};
}

QCoro::Task<HistoryRepeater::Outcome> HistoryRepeater::repeatOpenFileLocally(const MediaHistoryEntry& entry)
{
    const Translations texts = m_texts.currentTranslations();
    MediaHistoryEntry fields;
    // The file name kept in `url` is copied first, so even a failed record names the file.
    fields.url = entry.url;
    if (!entry.fileId)
        co_return failLocally(MediaAction::openFile, std::move(fields), kUnsupported, texts.common().unsupported());
    fields.fileId = entry.fileId;
    std::optional<QString> path = m_media.resolve(*entry.fileId);
    if (!path) {
        // The id may come from a scan this process has not run yet.
        auto scanning = m_media.scan();
        co_await scanning;
        path = m_media.resolve(*entry.fileId);
    }
    // Still unresolved after one scan, the file is reported as unavailable.
    if (!path)
        co_return failLocally(MediaAction::openFile, std::move(fields), kInvalidFile, texts.files().fileNotAvailable());
    auto opening = m_media.openFile(*path);
    const bool opened = co_await opening;
    // Opening can still fail after the path resolves; that is recorded as server-error with the
    // generic failure text.
    if (!opened)
        co_return failLocally(MediaAction::openFile, std::move(fields), kServerError, texts.common().actionFailed());
    recordLocal(MediaAction::openFile, MediaHistoryResult::performed, fields);
    co_return Outcome{std::nullopt, true, std::nullopt};
}

} // namespace couchwave
