#pragma once

#include "core/device_records.h"
#include "core/enums.h"
#include "core/history_notifier.h"
#include "i18n/translations.h"
#include "net/http_router.h"
#include "protocol/paired_requests.h"
#include "protocol/server_events_notifier.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcMediaController)

class FavoriteDevicesNotifier;
class MediaIdTable;
class NativeMediaBridge;
class NetworkLogNotifier;
class RateLimiter;
class SettingsNotifier;
class TranslationSettings;
class UrlLauncher;
struct ServerLimiters;

// The notice for a command carried out, naming what it is expected to have done.
QString incomingNoticeText(const Translations& texts, MediaAction action, const QString& name,
    std::optional<MediaHistoryPlaybackState> playbackState = std::nullopt,
    std::optional<bool> systemMuted = std::nullopt);
QString incomingFailureText(const Translations& texts, MediaAction action, const QString& name, const QString& reason);

// The settings the media-file routes read, at the moment of each request.
struct MediaLibrarySettings
{
    QStringList folders;
    QStringList extensions;
};

// Answers the routes through which a paired device controls this one: media actions, the
// media state, the file listing, opening a URL and opening a listed file. Each checks the
// request's form, the pairing, the permission and (three of them) a rate limit in a fixed
// order, carries the command out, and reports it in the answer, the network log, the
// history and a notice.
class MediaController
{
public:
    // The media folders and extensions are read from `settings` at each request. Everything
    // given must outlive the controller.
    MediaController(HistoryNotifier& history, ServerEventsNotifier& events, FavoriteDevicesNotifier& favorites,
        NetworkLogNotifier& networkLog, MediaIdTable& mediaIds, const NativeMediaBridge& bridge,
        UrlLauncher& urlLauncher, const SettingsNotifier& settings, const TranslationSettings& texts);

    // The five routes, after the device routes. The limiters belong to the server's owner,
    // so their buckets outlive one run of the server.
    void registerRoutes(HttpRouter& router, ServerLimiters& limiters);

    QCoro::Task<HttpResponse> mediaAction(HttpRequest request);
    QCoro::Task<HttpResponse> mediaState(HttpRequest request);
    QCoro::Task<HttpResponse> listFiles(HttpRequest request, RateLimiter& filesLimiter);
    QCoro::Task<HttpResponse> openUrl(HttpRequest request, RateLimiter& openLimiter);
    QCoro::Task<HttpResponse> openFile(HttpRequest request, RateLimiter& openLimiter, RateLimiter& filesLimiter);

    // Records a command another device sent from `clientAddress`: the entry's command,
    // result and details as given, with the direction and the sender filled in. Best
    // effort: a failure to store it is logged and swallowed, because the command has been
    // answered already and a full disk must not turn a performed command into a failed one.
    // The entry is queued and the route answers without waiting for the write.
    void recordIncoming(MediaHistoryEntry entry, QString clientAddress,
        std::optional<FavoriteDevice> sender = std::nullopt);

    void noticeSuccess(const FavoriteDevice& sender, MediaAction action,
        std::optional<MediaHistoryPlaybackState> playbackState = std::nullopt,
        std::optional<bool> systemMuted = std::nullopt);
    void noticeFailure(const FavoriteDevice& sender, MediaAction action, const QString& reason,
        std::optional<QString> code = std::nullopt);

private:
    std::optional<FavoriteDevice> pairedSender(const QString& pairId) const;
    void logLine(const QString& line);
    // An answer, with a log line, when the request's sender has hung up: what it asked for
    // is not carried out, since it can no longer hear the outcome and may have sent it again.
    std::optional<HttpResponse> requesterGone(const HttpRequest& request, const QString& route, const QString& name);

    MediaLibrarySettings librarySettings() const;

    HistoryNotifier& m_history;
    ServerEventsNotifier& m_events;
    FavoriteDevicesNotifier& m_favorites;
    NetworkLogNotifier& m_networkLog;
    MediaIdTable& m_mediaIds;
    const NativeMediaBridge& m_bridge;
    UrlLauncher& m_urlLauncher;
    const SettingsNotifier& m_settings;
    const TranslationSettings& m_texts;
};

} // namespace couchwave
