#include "core/history_notifier.h"

#include "core/persistence.h"
#include "core/settings_notifier.h"

#include "core/stored_records.h"
#include "core/uuid.h"

#include <algorithm>

namespace couchwave {

Q_LOGGING_CATEGORY(lcHistory, "History")

namespace {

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
{
    StoredRecords<MediaHistoryEntry> stored = readStoredRecords<MediaHistoryEntry>(store, kKey, lcHistory());
    m_undecodable = std::move(stored.undecodable);
    setState(std::move(stored.records));
}

bool HistoryNotifier::sameCommand(const MediaHistoryEntry& first, const MediaHistoryEntry& next)
{
    if (first.command != next.command || first.direction != next.direction || first.result != next.result)
        return false;
    if (first.fingerprint != next.fingerprint || first.ip != next.ip || first.statusCode != next.statusCode
        || first.reason != next.reason)
        return false;
    switch (next.command) {
    case MediaAction::playPause:
        return !knowsPlayback(first) && !knowsPlayback(next);
    case MediaAction::mute:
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
    if (!m_settings().saveHistory)
        co_return;
    entry.id = newUuid().remove(u'-');
    entry.timestamp = m_clock.now().toUTC();
    entry.count = 1;
    co_await addEntry(std::move(entry));
}

QCoro::Task<void> HistoryNotifier::addEntry(MediaHistoryEntry entry)
{
    return enqueueSave([this, entry = std::move(entry)](const QList<MediaHistoryEntry>& current) {
        // The number of older entries that may stay beside the newest.
        const qsizetype keep = std::clamp(m_settings().historyDepth, kMinDepth, kMaxDepth) - 1;
        QList<MediaHistoryEntry> next;
        qsizetype olderFrom = 0;
        if (!current.isEmpty() && sameCommand(current.first(), entry)) {
            MediaHistoryEntry merged = current.first();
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
    return enqueueSave([](const QList<MediaHistoryEntry>&) { return QList<MediaHistoryEntry>{}; },
        /*keepUndecodable=*/false);
}

QCoro::Task<void> HistoryNotifier::enqueueSave(Change change, bool keepUndecodable)
{
    return m_chain.run([this, change = std::move(change), keepUndecodable]() -> QCoro::Task<void> {
        QList<MediaHistoryEntry> next = change(state());
        const QStringList undecodable = keepUndecodable ? m_undecodable : QStringList();
        co_await m_store.setStringList(kKey, storedTexts(next, undecodable));
        m_undecodable = undecodable;
        setState(std::move(next));
    });
}

std::unique_ptr<HistoryNotifier> createHistoryNotifier(StateContainer& container)
{
    // The settings are made first, so they outlive the history.
    auto& settings = container.read(settingsProvider);
    return std::make_unique<HistoryNotifier>(*container.read(persistenceProvider).preferences, [&settings] {
        const SettingsState& state = settings.state();
        return HistorySettings{state.historyDepth, state.saveHistory};
    });
}

} // namespace couchwave
