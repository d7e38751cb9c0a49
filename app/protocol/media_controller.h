#pragma once

#include "core/device_records.h"
#include "core/enums.h"
#include "core/history_notifier.h"
#include "i18n/translations.h"
#include "protocol/paired_requests.h"
#include "protocol/server_events_notifier.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcMediaController)

// The optional parts of an incoming command's history entry.
struct IncomingDetails
{
    std::optional<int> statusCode;
    std::optional<QString> reason;
    std::optional<QString> url;
    std::optional<QString> fileId;
    std::optional<MediaHistoryPlaybackState> playbackState;
    std::optional<bool> systemMuted;
};

// The notice for a command carried out, naming what it is expected to have done.
QString incomingNoticeText(const Translations& texts, MediaAction action, const QString& name,
    std::optional<MediaHistoryPlaybackState> playbackState = std::nullopt,
    std::optional<bool> systemMuted = std::nullopt);
QString incomingFailureText(const Translations& texts, MediaAction action, const QString& name, const QString& reason);

// What every incoming command leaves behind: a history entry and, where it was carried out
// or refused, a notice. The notifiers must outlive it.
class MediaController
{
public:
    using TranslationsReader = std::function<Translations()>;

    MediaController(HistoryNotifier& history, ServerEventsNotifier& events, TranslationsReader texts)
        : m_history(history), m_events(events), m_texts(std::move(texts))
    {
    }

    // Records a command another device sent from `clientAddress`. Best effort: a failure to
    // store it is logged and swallowed, because the command has been answered already and
    // a full disk must not turn a performed command into a failed one.
    QCoro::Task<void> recordIncoming(MediaAction action, QString clientAddress, MediaHistoryResult result,
        std::optional<FavoriteDevice> sender = std::nullopt, IncomingDetails details = {});

    void noticeSuccess(const FavoriteDevice& sender, MediaAction action,
        std::optional<MediaHistoryPlaybackState> playbackState = std::nullopt,
        std::optional<bool> systemMuted = std::nullopt);
    void noticeFailure(const FavoriteDevice& sender, MediaAction action, const QString& reason,
        std::optional<QString> code = std::nullopt);

private:
    HistoryNotifier& m_history;
    ServerEventsNotifier& m_events;
    TranslationsReader m_texts;
};

} // namespace couchwave
