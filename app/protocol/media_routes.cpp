// The media action, media state and file listing routes of MediaController.
#include "protocol/media_controller.h"

#include "core/favorite_devices_notifier.h"
#include "core/media_records.h"
#include "core/network_log_notifier.h"
#include "core/one_shot.h"
#include "i18n/translation_settings.h"
#include "net/rate_limiter.h"
#include "net/request_error.h"
#include "protocol/api_answers.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/request_bodies.h"

#include <chrono>
#include <exception>

namespace couchwave {

namespace {

// An action carried out is answered as done at the latest this long after, whatever the
// state read behind its history entry does.
constexpr std::chrono::milliseconds kPredictionWait{1'000};

// Awaits the prediction apart from the route, so the route can wait for it with a deadline; the
// value set here is what prediction.wait in mediaAction receives.
QCoro::Task<void> forwardPrediction(QCoro::Task<ActionOutcome> predicting, OneShot<ActionOutcome> prediction)
{
    // predictOutcome never fails.
    const ActionOutcome outcome = co_await predicting;
    prediction.set(outcome);
}

HttpResponse unpairedResponse()
{
    return jsonResponse(401, QStringLiteral("Unpaired devices"));
}

HttpResponse missingPairIdResponse()
{
    return jsonResponse(400, QStringLiteral("Missing pairId"));
}

// How a call into the host ended, caught in one place so the route can answer outside the
// handler (an await inside a catch block is not safe with this compiler).
struct HostFailure
{
    // none means the call returned normally; other covers every exception that is neither of the
    // two known types.
    enum class Kind { none, unsupported, native, other };
    Kind kind = Kind::none;
    QString code;
    QString message;

    // Rethrows the stored exception so that the catch clauses, tried in order, sort it; the
    // callers pass std::current_exception from inside their catch blocks.
    static HostFailure of(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const UnsupportedOperationException& e) {
            return {Kind::unsupported, {}, e.message()};
        } catch (const NativeMediaException& e) {
            return {Kind::native, e.code(), e.message()};
        } catch (...) {
            // Any other exception becomes text through errorText; that text goes into the warning
            // and the notice, not the answer.
            return {Kind::other, {}, errorText(std::current_exception())};
        }
    }
};

} // namespace

// Runs its checks in order: action name, body size, body form, action match, pairing, permission.
// It then starts the prediction, checks for a hung-up requester, performs the action and answers
// according to how the host call ended.
QCoro::Task<HttpResponse> MediaController::mediaAction(HttpRequest request)
{
    const std::optional<MediaAction> matched = mediaActionFromWireName(request.pathParameter);
    // Open-url and open-file have their own routes and bodies, so their names count as unknown
    // here; nothing is logged or stored for an unknown action.
    if (!matched || *matched == MediaAction::openUrl || *matched == MediaAction::openFile)
        co_return jsonResponse(404, QStringLiteral("Unknown media action"));
    const MediaAction action = *matched;
    const QString wire = wireName(action);
    const QString ip = clientAddress(request);

    const std::optional<QString> body = readRequestBody(request);
    if (!body)
        co_return bodyTooLargeResponse();
    const std::optional<MediaActionDto> dto = decodeBody<MediaActionDto>(*body);
    // Malformed and mismatched bodies are stored without a sender, since the pairId has not been
    // checked yet; only the address identifies the requester.
    if (!dto) {
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 400,
                        .reason = QStringLiteral("malformed")},
            ip);
        co_return bodyMalformedResponse();
    }
    // The body must repeat the action named in the path: a POST to /media/next whose body names
    // playPause is refused with 400.
    if (dto->action != action) {
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 400,
                        .reason = QStringLiteral("action-mismatch")},
            ip);
        co_return jsonResponse(400, QStringLiteral("Media action mismatch"));
    }
    const std::optional<FavoriteDevice> sender = pairedSender(dto->pairId);
    if (!sender) {
        logUnpaired(m_networkLog, QStringLiteral("/MEDIA:") + wire, request);
        co_return unpairedResponse();
    }
    const QString name = displayName(*sender);
    // isActionAllowed decides per action from the sender's grants; a refusal is logged, noticed
    // and stored with 403.
    if (!isActionAllowed(*sender, action)) {
        logLine(QStringLiteral("[TCP] Rejected /MEDIA:") + wire + QStringLiteral(" from ") + name
            + QStringLiteral(": no permission"));
        noticeFailure(*sender, action, m_texts.currentTranslations().common().noPermission());
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 403,
                        .reason = QStringLiteral("no-permission")},
            ip, sender);
        co_return jsonResponse(403, QStringLiteral("No permission for ") + wire);
    }
    // An allowed command is logged with the requester's address; rejected ones are not.
    logLine(QStringLiteral("[TCP] Allowed /MEDIA:") + wire + QStringLiteral(" from ") + name + QStringLiteral(", ")
        + ip);

    // The prediction's state request reaches the host before the action does; the answer
    // waits for it only so long.
    OneShot<ActionOutcome> prediction;
    auto reading = m_bridge.predictOutcome(action);
    // forwardPrediction owns the reading task from here on; the route keeps only the OneShot to
    // wait on.
    auto predicting = forwardPrediction(std::move(reading), prediction);
    // Checked after the prediction has started but before the action, so a requester that has hung
    // up gets no action carried out.
    if (std::optional<HttpResponse> gone = requesterGone(request, QStringLiteral("/MEDIA:") + wire, name))
        co_return *gone;
    // Stays none if perform returns; the catch fills it in, and the switch below answers outside
    // the handler.
    HostFailure failure;
    try {
        auto performed = m_bridge.perform(action);
        co_await performed;
    } catch (...) {
        failure = HostFailure::of(std::current_exception());
    }

    switch (failure.kind) {
    case HostFailure::Kind::none: {
        // Waits at most kPredictionWait; if the prediction has not been set by then, a
        // default-constructed outcome is used, and the history and the notice get its states.
        auto waitingForPrediction = prediction.wait(kPredictionWait);
        const ActionOutcome outcome = (co_await waitingForPrediction).value_or(ActionOutcome{});
        recordIncoming({.command = action, .result = MediaHistoryResult::performed,
                        .playbackState = outcome.playbackState,
                        .systemMuted = outcome.systemMuted},
            ip, sender);
        logLine(QStringLiteral("[MEDIA] Dispatched ") + wire + QStringLiteral(" from ") + name);
        noticeSuccess(*sender, action, outcome.playbackState, outcome.systemMuted);
        // The answer does not depend on the predicted state; only the history and the notice carry
        // it.
        co_return jsonResponse(200, QJsonObject{{QStringLiteral("performed"), true}});
    }
    case HostFailure::Kind::unsupported: {
        // The platform cannot carry out this action: stored with 501, and the notice uses the
        // shared unsupported text.
        qCWarning(lcMediaController).noquote() << QStringLiteral("Media action unsupported: ") + wire;
        recordIncoming({.command = action, .result = MediaHistoryResult::failed, .statusCode = 501,
                        .reason = QStringLiteral("unsupported")},
            ip, sender);
        noticeFailure(*sender, action, m_texts.currentTranslations().common().unsupported());
        co_return jsonResponse(501, wire + QStringLiteral(" is not supported on this platform"));
    }
    case HostFailure::Kind::native: {
        qCWarning(lcMediaController).noquote() << QStringLiteral("Media action failed: ") + wire
                + QStringLiteral(": ") + failure.message;
        // The host's own code is stored as the reason and also passed to the notice and the
        // answer, so the peer sees the same code.
        recordIncoming(
            {.command = action, .result = MediaHistoryResult::failed, .reason = failure.code}, ip, sender);
        noticeFailure(*sender, action, failure.message, failure.code);
        co_return jsonResponse(500, failure.message, failure.code);
    }
    // Any other exception falls through to the generic failure below.
    case HostFailure::Kind::other:
        break;
    }
    qCWarning(lcMediaController).noquote() << QStringLiteral("Media action failed: ") + wire
            + QStringLiteral(": ") + failure.message;
    // Stored as server-error; the answer names only the action, while the exception text goes to
    // the warning and the notice.
    recordIncoming(
        {.command = action, .result = MediaHistoryResult::failed, .reason = QStringLiteral("server-error")}, ip,
        sender);
    noticeFailure(*sender, action, failure.message);
    co_return jsonResponse(500, wire + QStringLiteral(" failed"));
}

QCoro::Task<HttpResponse> MediaController::mediaState(HttpRequest request)
{
    // A missing pairId and an empty one are treated alike: 400 before any lookup.
    const QString pairId = request.queryValue(QStringLiteral("pairId")).value_or(QString());
    if (pairId.isEmpty())
        co_return missingPairIdResponse();
    const std::optional<FavoriteDevice> sender = pairedSender(pairId);
    if (!sender) {
        logUnpaired(m_networkLog, QStringLiteral("/MEDIA:state"), request);
        co_return unpairedResponse();
    }
    // The playback grant is judged by play/pause and the volume grant by mute; a sender with
    // either grant may read the state.
    const bool playback = isActionAllowed(*sender, MediaAction::playPause);
    const bool volume = isActionAllowed(*sender, MediaAction::mute);
    // With neither grant the refusal is only logged, with no history entry or notice, as reading
    // the state is not a command.
    if (!playback && !volume) {
        logLine(QStringLiteral("[TCP] Rejected /MEDIA:state from ") + displayName(*sender)
            + QStringLiteral(": no permission"));
        co_return jsonResponse(403, QStringLiteral("No permission for media state"));
    }

    std::optional<MediaState> state;
    HostFailure failure;
    try {
        auto read = m_bridge.getMediaState();
        state = co_await read;
    } catch (...) {
        failure = HostFailure::of(std::current_exception());
    }
    switch (failure.kind) {
    // Only the none case goes on to build the answer from the state that was read.
    case HostFailure::Kind::none:
        break;
    case HostFailure::Kind::unsupported:
        qCWarning(lcMediaController).noquote() << QStringLiteral("Media state unsupported");
        co_return jsonResponse(501, QStringLiteral("Media state is not supported on this platform"));
    case HostFailure::Kind::native:
        qCWarning(lcMediaController).noquote() << QStringLiteral("Media state failed");
        co_return jsonResponse(500, failure.message, failure.code);
    case HostFailure::Kind::other:
        qCWarning(lcMediaController).noquote() << QStringLiteral("Media state failed");
        co_return jsonResponse(500, QStringLiteral("Media state failed"));
    }

    // Only what the sender's grants cover leaves this device.
    MediaState shown;
    // The timestamp is always shown. A sender with only the playback grant gets the playback
    // state, and one with only the volume grant gets muted and volume; whatever is not covered
    // keeps MediaState's defaults.
    shown.ts = state->ts;
    if (playback)
        shown.playbackState = state->playbackState;
    if (volume) {
        shown.systemMuted = state->systemMuted;
        shown.systemVolume = state->systemVolume;
    }
    co_return HttpResponse::json(200, toJsonBytes(shown));
}

QCoro::Task<HttpResponse> MediaController::listFiles(HttpRequest request, RateLimiter& filesLimiter)
{
    const QString pairId = request.queryValue(QStringLiteral("pairId")).value_or(QString());
    if (pairId.isEmpty())
        co_return missingPairIdResponse();
    const std::optional<FavoriteDevice> sender = pairedSender(pairId);
    if (!sender) {
        logUnpaired(m_networkLog, QStringLiteral("/MEDIA:files"), request);
        co_return unpairedResponse();
    }
    const QString name = displayName(*sender);
    // Listing requires the same grant as opening a file.
    if (!sender->allow.openFile) {
        logLine(QStringLiteral("[TCP] Rejected /MEDIA:files from ") + name + QStringLiteral(": no permission"));
        co_return jsonResponse(403, QStringLiteral("No permission for open-file"));
    }
    // Spends a files token per client address; openFile spends from the same limiter when it has
    // to rescan.
    if (!filesLimiter.tryAcquire(clientAddress(request))) {
        logLine(QStringLiteral("[TCP] Rejected /MEDIA:files from ") + name + QStringLiteral(": rate limit"));
        co_return jsonResponse(429, QStringLiteral("Too many requests"));
    }

    const MediaLibrarySettings settings = librarySettings();
    std::optional<MediaScanResult> listing;
    try {
        // A fresh scan on each request, with the default limits; it also refreshes the ids in the
        // shared table that openFile resolves.
        auto scan = scanMediaFiles(QSet<QString>(settings.extensions.begin(), settings.extensions.end()),
            settings.folders, {}, m_mediaIds);
        listing = co_await scan;
    } catch (...) {
        // Any exception from the scan is logged here and answered with 500, since listing stays
        // empty.
        qCWarning(lcMediaController).noquote() << QStringLiteral("Media files scan failed");
    }
    if (!listing)
        co_return jsonResponse(500, QStringLiteral("Media files scan failed"));
    logLine(QStringLiteral("[MEDIA] Listed ") + QString::number(listing->files.size()) + QStringLiteral(" files for ")
        + name);
    // The answer carries the scan's truncated flag, so the peer can tell a cut-off listing from a
    // complete one.
    co_return HttpResponse::json(200, toJsonBytes(*listing));
}

} // namespace couchwave
