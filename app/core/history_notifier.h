#pragma once

#include "core/clock.h"
#include "core/coalesced_saves.h"
#include "core/media_records.h"
#include "core/notifier.h"
#include "core/preferences_store.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QStringList>

#include <functional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

// The two settings the history follows, read anew by every recording.
struct HistorySettings
{
    int historyDepth = 200;
    bool saveHistory = true;
};

// The command history, newest first, stored under "history" as one JSON text per entry.
// A command repeated in a row folds into the newest entry with a count. Changes are saved
// one write at a time; those made while a write is in flight share the next one, computed
// from the list as it is when that write starts. A change is published only once its
// write is durable, and a failed write fails the changes it held and nothing else.
class HistoryNotifier final : public Notifier<QList<MediaHistoryEntry>>
{
public:
    static inline const QString kKey = QStringLiteral("history");
    // The bounds the depth setting is held to.
    static constexpr int kMinDepth = 10;
    static constexpr int kMaxDepth = 1000;

    using SettingsReader = std::function<HistorySettings()>;

    // Reads the stored list; the store must outlive the notifier.
    HistoryNotifier(PreferencesStore& store, SettingsReader settings,
        const Clock& clock, QObject* parent = nullptr);
    // Hands the changes still queued to the store, which writes them before it goes.
    ~HistoryNotifier() override;

    // Records `entry` with a new id, the current UTC time and a count of 1 (whatever it
    // carried). With saveHistory off nothing is stored and it completes at once. Callers
    // that only need the entry queued need not wait: the change is queued by the call.
    QCoro::Task<void> record(MediaHistoryEntry entry);
    // Drops every entry `drop` accepts.
    QCoro::Task<void> mutate(std::function<bool(const MediaHistoryEntry&)> drop);
    QCoro::Task<void> removeEntry(QString id);
    // Empties the history, including entries this build could not read.
    QCoro::Task<void> clearAll();

    // Whether `next` repeats `first` closely enough to fold into it.
    static bool sameCommand(const MediaHistoryEntry& first, const MediaHistoryEntry& next);

private:
    using Change = std::function<QList<MediaHistoryEntry>(const QList<MediaHistoryEntry>&)>;
    struct QueuedChange
    {
        Change change;
        bool keepUndecodable = true;
    };
    // An entry's stored text, kept beside the entry it was made from.
    struct Encoded
    {
        MediaHistoryEntry entry;
        QString text;
    };

    QCoro::Task<void> addEntry(MediaHistoryEntry entry);
    QCoro::Task<void> enqueueSave(Change change, bool keepUndecodable = true);
    // The list after `changes`, with what goes into the store for it.
    struct Prepared
    {
        QList<MediaHistoryEntry> list;
        QStringList undecodable;
        QHash<QString, Encoded> encoded;
        QStringList texts;
    };
    Prepared prepare(const std::vector<QueuedChange>& changes) const;
    QCoro::Task<void> save(std::vector<QueuedChange> changes);
    // The stored texts of `entries`, encoding only the entries not encoded before.
    QStringList encode(const QList<MediaHistoryEntry>& entries, QHash<QString, Encoded>& encoded) const;

    PreferencesStore& m_store;
    SettingsReader m_settings;
    const Clock& m_clock;
    QStringList m_undecodable;
    // By id, the entries of the published list with their texts.
    QHash<QString, Encoded> m_encoded;
    CoalescedSaves<QueuedChange> m_saves;
};

// Records without waiting for the write, for the call sites where recording is best effort:
// a failed write is logged as `what` followed by the reason, and never reaches the caller.
void recordBestEffort(HistoryNotifier& history, MediaHistoryEntry entry, const QLoggingCategory& log, QString what);

// Made over the store of persistenceProvider; each recording reads the depth and the
// saveHistory setting from settingsProvider as they are at that moment.
std::unique_ptr<HistoryNotifier> createHistoryNotifier(StateContainer& container);
inline constexpr Provider<HistoryNotifier> historyProvider{"historyProvider", &createHistoryNotifier};

} // namespace couchwave
