// The open-url and open-file routes of MediaController.
#include "protocol/media_controller.h"

#include "core/favorite_devices_notifier.h"
#include "core/media_records.h"
#include "core/network_log_notifier.h"
#include "i18n/translation_settings.h"
#include "net/rate_limiter.h"
#include "protocol/api_answers.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/request_bodies.h"
#include "protocol/url_launcher.h"

#include <QFileInfo>

namespace couchwave {

namespace {

// The body every successful open answers with: {"performed": true}.
HttpResponse performedResponse()
{
    return jsonResponse(200, QJsonObject{{QStringLiteral("performed"), true}});
}

// Duplicate extensions collapse into one; membership is by exact string.
QSet<QString> extensionSet(const MediaLibrarySettings& settings)
{
    return QSet<QString>(settings.extensions.begin(), settings.extensions.end());
}

} // namespace

// Checks run in this order: body size, body form, pairing, permission, rate limit, URL, hung-up
// requester. A failing step answers at once and the later ones never run, so a refused permission
// does not spend a rate-limit token.
QCoro::Task<HttpResponse> MediaController::openUrl(HttpRequest request, RateLimiter& openLimiter)
{
    const QString ip = clientAddress(request);
    const std::optional<QString> body = readRequestBody(request);
    // No history entry is written for a body too large or malformed, since no sender is known yet.
    if (!body)
        co_return bodyTooLargeResponse();
    const std::optional<OpenUrlDto> dto = decodeBody<OpenUrlDto>(*body);
    if (!dto)
        co_return bodyMalformedResponse();
    const std::optional<FavoriteDevice> sender = pairedSender(dto->pairId);
    if (!sender) {
        // logUnpaired records the attempt in the network log only; nothing reaches the history or
        // the notices.
        logUnpaired(m_networkLog, QStringLiteral("/OPEN-URL"), request);
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    const QString name = displayName(*sender);
    const MediaAction action = MediaAction::openUrl;
    if (!sender->allow.openUrl) {
        logLine(QStringLiteral("[TCP] Rejected /OPEN-URL from ") + name + QStringLiteral(": no permission"));
        // A permission refusal is the one rejection that is both noticed and stored in the
        // history.
        noticeFailure(*sender, action, m_texts.currentTranslations().common().noPermission());
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 403,
                        .reason = QStringLiteral("no-permission"), .url = dto->url},
            ip, sender);
        co_return jsonResponse(403, QStringLiteral("No permission for open-url"));
    }
    // Tokens are counted per client address, not per paired device; a refusal here is only logged.
    if (!openLimiter.tryAcquire(ip)) {
        logLine(QStringLiteral("[TCP] Rejected /OPEN-URL from ") + name + QStringLiteral(": rate limit"));
        co_return jsonResponse(429, QStringLiteral("Too many requests"));
    }
    // A string that is not an allowed URL is stored as the peer sent it.
    const std::optional<QUrl> url = parseAllowedUrl(dto->url);
    if (!url) {
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 400,
                        .reason = QStringLiteral("invalid-url"), .url = dto->url},
            ip, sender);
        co_return jsonResponse(400, QStringLiteral("Only http/https URLs are allowed"));
    }
    // Only the host goes into the network log, not the full URL.
    logLine(QStringLiteral("[OPEN-URL] ") + url->host() + QStringLiteral(" from ") + name);

    // Checked last before the launch, so a peer that has hung up gets no page opened.
    if (std::optional<HttpResponse> gone = requesterGone(request, QStringLiteral("/OPEN-URL"), name))
        co_return *gone;
    // The history keeps QUrl's own rendering of the URL, which can differ from the text the peer
    // sent.
    const QString written = url->toString();
    auto launch = launchExternalUrl(m_urlLauncher, *url);
    const bool launched = co_await launch;
    // A false result from the launcher is a failure: stored as server-error and answered with 500.
    if (launched) {
        recordIncoming(
            {.command = action, .result = MediaHistoryResult::performed, .url = written}, ip, sender);
        noticeSuccess(*sender, action);
        co_return performedResponse();
    }
    recordIncoming({.command = action, .result = MediaHistoryResult::failed,
                                       .reason = QStringLiteral("server-error"), .url = written},
        ip, sender);
    noticeFailure(*sender, action, m_texts.currentTranslations().common().actionFailed());
    co_return jsonResponse(500, QStringLiteral("Open URL failed"));
}

QCoro::Task<HttpResponse> MediaController::openFile(HttpRequest request, RateLimiter& openLimiter,
    RateLimiter& filesLimiter)
{
    const QString ip = clientAddress(request);
    const std::optional<QString> body = readRequestBody(request);
    if (!body)
        co_return bodyTooLargeResponse();
    const std::optional<OpenFileDto> dto = decodeBody<OpenFileDto>(*body);
    if (!dto)
        co_return bodyMalformedResponse();
    const std::optional<FavoriteDevice> sender = pairedSender(dto->pairId);
    if (!sender) {
        logUnpaired(m_networkLog, QStringLiteral("/OPEN-FILE"), request);
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    const QString name = displayName(*sender);
    const MediaAction action = MediaAction::openFile;
    const QString fileId = dto->fileId;
    if (!sender->allow.openFile) {
        logLine(QStringLiteral("[TCP] Rejected /OPEN-FILE from ") + name + QStringLiteral(": no permission"));
        noticeFailure(*sender, action, m_texts.currentTranslations().common().noPermission());
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 403,
                        .reason = QStringLiteral("no-permission"), .fileId = fileId},
            ip, sender);
        co_return jsonResponse(403, QStringLiteral("No permission for open-file"));
    }
    // Shares the limiter with the open-url route, so opening URLs and files spends one budget per
    // address.
    if (!openLimiter.tryAcquire(ip)) {
        logLine(QStringLiteral("[TCP] Rejected /OPEN-FILE from ") + name + QStringLiteral(": rate limit"));
        co_return jsonResponse(429, QStringLiteral("Too many requests"));
    }

    // Folders and extensions are read now, so a file outside the current settings cannot be opened
    // even with an id listed earlier.
    const MediaLibrarySettings settings = librarySettings();
    const QSet<QString> extensions = extensionSet(settings);
    std::optional<QString> path = resolveMediaFile(extensions, fileId, settings.folders, m_mediaIds);
    // An id this process has not listed yet becomes known by one more scan, within the
    // listing's own budget so a peer cannot force scans beyond it.
    if (!path && filesLimiter.tryAcquire(ip)) {
        // The default limits apply: at most 2000 files and five seconds.
        auto scan = scanMediaFiles(extensions, settings.folders, {}, m_mediaIds);
        co_await scan;
        path = resolveMediaFile(extensions, fileId, settings.folders, m_mediaIds);
    }
    // Reached for an unknown id when the files limiter refused the rescan or the rescan did not
    // find it, and for a file that has left the folders or no longer has an allowed extension.
    if (!path) {
        recordIncoming({.command = action, .result = MediaHistoryResult::ignored, .statusCode = 404,
                        .reason = QStringLiteral("invalid-file"), .fileId = fileId},
            ip, sender);
        co_return jsonResponse(404, QStringLiteral("File not available"));
    }
    // Only the file name, not the full path, goes to the log and the history.
    const QString fileName = QFileInfo(*path).fileName();
    logLine(QStringLiteral("[OPEN-FILE] ") + fileName + QStringLiteral(" from ") + name);

    if (std::optional<HttpResponse> gone = requesterGone(request, QStringLiteral("/OPEN-FILE"), name))
        co_return *gone;
    // Left empty when the bridge throws UnsupportedOperationException; any other exception
    // propagates out of this coroutine.
    std::optional<bool> opened;
    try {
        auto open = m_bridge.openFile(*path);
        opened = co_await open;
    } catch (const UnsupportedOperationException&) {
    }
    if (!opened) {
        qCWarning(lcMediaController).noquote() << QStringLiteral("Open file unsupported");
        // The file name is stored in the url field beside the id.
        recordIncoming({.command = action, .result = MediaHistoryResult::failed, .statusCode = 501,
                        .reason = QStringLiteral("unsupported"), .url = fileName, .fileId = fileId},
            ip, sender);
        noticeFailure(*sender, action, m_texts.currentTranslations().common().unsupported());
        co_return jsonResponse(501, QStringLiteral("Open file is not supported on this platform"));
    }
    // True means performed; a false answer from the bridge is a failure and gets a 500.
    if (*opened) {
        recordIncoming(
            {.command = action, .result = MediaHistoryResult::performed, .url = fileName, .fileId = fileId}, ip,
            sender);
        noticeSuccess(*sender, action);
        co_return performedResponse();
    }
    recordIncoming({.command = action, .result = MediaHistoryResult::failed,
                                       .reason = QStringLiteral("server-error"), .url = fileName, .fileId = fileId},
        ip, sender);
    noticeFailure(*sender, action, m_texts.currentTranslations().common().actionFailed());
    co_return jsonResponse(500, QStringLiteral("Open file failed"));
}

} // namespace couchwave
