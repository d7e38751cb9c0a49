/*
 * Keeps the media command history, newest first, stored under one key as one JSON text per entry.
 * Every change is a list transform queued on m_saves, whose callback save receives the pending
 * changes, folds them over the published list through prepare, writes the texts, and then
 * publishes the list and its encode cache. A command equal to the newest entry is merged into it
 * with a higher count instead of being added. Texts that failed to decode at start-up are written
 * back after the decoded ones until clearAll drops them.
 */
#include "core/history_notifier.h"

#include "core/detached_task.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"

#include "core/stored_records.h"
#include "core/uuid.h"

#include <QPointer>

#include <algorithm>

namespace couchwave {

Q_LOGGING_CATEGORY(lcHistory, "History")

namespace {

// A playback state counts as known only when it is present and is not unknown.
bool knowsPlayback(const MediaHistoryEntry& entry)
{
    return entry.playbackState && *entry.playbackState != MediaHistoryPlaybackState::unknown;
}

} // namespace

HistoryNotifier::HistoryNotifier(PreferencesStore& store, SettingsReader settings, const Clock& clock,
    QObject* parent)
    : Notifier(QList<MediaHistoryEntry>{}, parent)
    , m_store(store)
    , m_settings(std::move(settings))
    , m_clock(clock)
    , m_saves([this](std::vector<QueuedChange> changes) { return save(std::move(changes)); })
{
    StoredRecords<MediaHistoryEntry> stored = readStoredRecords<MediaHistoryEntry>(store, kKey, lcHistory());
    m_undecodable = std::move(stored.undecodable);
    (void)encode(stored.records, m_encoded);
    setState(std::move(stored.records));
}

// Two entries merge only when their command, direction, result, peer, address, status and reason
// all match; per-command checks follow.
bool HistoryNotifier::sameCommand(const MediaHistoryEntry& first, const MediaHistoryEntry& next)
{
    if (first.command != next.command || first.direction != next.direction || first.result != next.result)
        return false;
    if (first.fingerprint != next.fingerprint || first.ip != next.ip || first.statusCode != next.statusCode
        || first.reason != next.reason)
        return false;
    switch (next.command) {
    case MediaAction::playPause:
        // A playPause merges only when neither entry knows its playback state, so a play followed
        // by a pause stays as two entries.
        return !knowsPlayback(first) && !knowsPlayback(next);
    case MediaAction::mute:
        // Mutes merge only when neither entry has systemMuted set.
        return !first.systemMuted && !next.systemMuted;
    case MediaAction::openUrl:
        return first.url == next.url;
    case MediaAction::openFile:
        return first.fileId == next.fileId && first.url == next.url;
    default:
        return true;
    }
}

QCoro::Task<void> HistoryNotifier::record(MediaHistoryEntry entry)
{
    // With history saving off, the entry is dropped and nothing is queued.
    if (!m_settings().saveHistory)
        co_return;
    // The id is a new UUID with its hyphens removed, the timestamp is in UTC, and the count starts
    // at 1 so that merges can add to it.
    entry.id = newUuid().remove(u'-');
    entry.timestamp = m_clock.now().toUTC();
    entry.count = 1;
    auto adding = addEntry(std::move(entry));
    co_await adding;
}

QCoro::Task<void> HistoryNotifier::addEntry(MediaHistoryEntry entry)
{
    return enqueueSave([this, entry = std::move(entry)](const QList<MediaHistoryEntry>& current) {
        // The number of older entries that may stay beside the newest.
        const qsizetype keep = std::clamp(m_settings().historyDepth, kMinDepth, kMaxDepth) - 1;
        QList<MediaHistoryEntry> next;
        qsizetype olderFrom = 0;
        // Example: a depth of 5 gives keep 4, so the new entry plus up to four older ones make 5.
        // When merging, olderFrom 1 skips the old head, so the list is still at most 5 entries.
        // The depth is read when the change runs, not when the entry was recorded.
        if (!current.isEmpty() && sameCommand(current.first(), entry)) {
            MediaHistoryEntry merged = current.first();
            // The merged entry keeps the first entry's id and fields, takes the newest timestamp
            // and ip, and adds the counts, for example 3 + 1 = 4.
            merged.timestamp = entry.timestamp;
            merged.ip = entry.ip;
            merged.count = merged.count + entry.count;
            next.append(merged);
            olderFrom = 1;
        } else {
            next.append(entry);
        }
        next.append(current.mid(olderFrom, keep));
        return next;
    });
}

QCoro::Task<void> HistoryNotifier::mutate(std::function<bool(const MediaHistoryEntry&)> drop)
{
    return enqueueSave([drop = std::move(drop)](const QList<MediaHistoryEntry>& current) {
        QList<MediaHistoryEntry> next = current;
        // Every entry matching drop is removed, not only the first.
        next.removeIf(drop);
        return next;
    });
}

QCoro::Task<void> HistoryNotifier::removeEntry(QString id)
{
    return mutate([id = std::move(id)](const MediaHistoryEntry& entry) { return entry.id == id; });
}

QCoro::Task<void> HistoryNotifier::clearAll()
{
    // Passing false means clearing also discards the texts that never decoded.
    return enqueueSave([](const QList<MediaHistoryEntry>&) { return QList<MediaHistoryEntry>{}; },
        /*keepUndecodable=*/false);
}

QCoro::Task<void> HistoryNotifier::enqueueSave(Change change, bool keepUndecodable)
{
    return m_saves.run({std::move(change), keepUndecodable});
}

HistoryNotifier::~HistoryNotifier()
{
    // These are changes that were queued but not yet written when the notifier is destroyed.
    const std::vector<QueuedChange> unsaved = m_saves.unsaved();
    // They are applied to the published list and written by a detached task, whose failure is only
    // logged.
    if (!unsaved.empty())
        runDetached(m_store.setStringList(kKey, prepare(unsaved).texts), lcHistory(),
            QStringLiteral("Failed to store the history"));
    // Handed over: the store writes them before it goes.
    m_saves.settleUnsaved(nullptr);
}

HistoryNotifier::Prepared HistoryNotifier::prepare(const std::vector<QueuedChange>& changes) const
{
    // Folding starts from the published list, not from any earlier pending result.
    Prepared prepared{state()};
    bool keepUndecodable = true;
    for (const QueuedChange& queued : changes) {
        prepared.list = queued.change(prepared.list);
        // A single clearAll anywhere in the batch drops the undecodable texts for the whole write.
        keepUndecodable = keepUndecodable && queued.keepUndecodable;
    }
    if (keepUndecodable)
        prepared.undecodable = m_undecodable;
    prepared.texts = encode(prepared.list, prepared.encoded);
    prepared.texts.append(prepared.undecodable);
    return prepared;
}

QCoro::Task<void> HistoryNotifier::save(std::vector<QueuedChange> changes)
{
    Prepared prepared = prepare(changes);
    // The notifier may be destroyed while the write is awaited; the QPointer check then stops
    // anything from touching it.
    QPointer<NotifierBase> self(this);
    auto storing = m_store.setStringList(kKey, prepared.texts);
    co_await storing;
    if (!self)
        co_return;
    // These run only after the write succeeds; if the write throws, the published list, the cache
    // and the undecodable texts stay as they were.
    m_undecodable = std::move(prepared.undecodable);
    m_encoded = std::move(prepared.encoded);
    setState(std::move(prepared.list));
}

QStringList HistoryNotifier::encode(const QList<MediaHistoryEntry>& entries, QHash<QString, Encoded>& encoded) const
{
    QStringList texts;
    texts.reserve(entries.size());
    encoded.reserve(entries.size());
    for (const MediaHistoryEntry& entry : entries) {
        const auto known = m_encoded.constFind(entry.id);
        // A cached text is reused only for the same id with an equal entry, so a merged entry
        // whose count changed is serialised again.
        QString text = known != m_encoded.cend() && known->entry == entry ? known->text : toJsonText(entry);
        texts.append(text);
        // The new cache holds only the listed entries, so the texts of removed ids drop out when
        // it replaces m_encoded.
        encoded.insert(entry.id, Encoded{entry, std::move(text)});
    }
    return texts;
}

void recordBestEffort(HistoryNotifier& history, MediaHistoryEntry entry, const QLoggingCategory& log, QString what)
{
    // A failure to record is logged under log with what, and is not passed back to the caller.
    runDetached(history.record(std::move(entry)), log, std::move(what));
}

std::unique_ptr<HistoryNotifier> createHistoryNotifier(StateContainer& container)
{
    // The settings are made first, so they outlive the history.
    auto& settings = container.read(settingsProvider);
    return std::make_unique<HistoryNotifier>(
        *container.read(persistenceProvider).preferences,
        [&settings] {
            const SettingsState& state = settings.state();
            return HistorySettings{state.historyDepth, state.saveHistory};
        },
        container.read(clockProvider));
}

} // namespace couchwave
