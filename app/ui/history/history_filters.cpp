/*
 * Derives the history tab's device filters, keeps a chosen filter across rebuilds, and holds the
 * tab's selection state. buildHistoryFilters turns the entries and the paired list into chips.
 * restoreHistoryFilter maps a kept HistoryFilterSelection onto a newly built list, and
 * historyFilterSelection writes the choice back, so a choice survives by fingerprint rather than
 * by position. HistorySelection holds the selection mode and ids; toggle and invert can leave the
 * mode themselves when the set runs empty.
 */
#include "ui/history/history_filters.h"

#include <algorithm>

namespace couchwave {

namespace {

// Example: a 40-character name becomes its first 29 characters plus "...", 32 in all; a name of
// exactly 32 stays as it is.
constexpr qsizetype kMaxShownName = 32;
constexpr qsizetype kShortenedName = 29;

// Returns a pointer into `favorites` that is valid only while that list is unchanged; an entry
// without a fingerprint never pairs.
const FavoriteDevice* pairedWith(const QList<FavoriteDevice>& favorites, const std::optional<QString>& fingerprint)
{
    if (!fingerprint)
        return nullptr;
    const auto found = std::find_if(favorites.cbegin(), favorites.cend(),
        [&](const FavoriteDevice& f) { return sameFingerprint(f.fingerprint, fingerprint); });
    return found == favorites.cend() ? nullptr : &*found;
}

QString deviceTypeName(DeviceType type, const Translations& texts)
{
    // Names are indexed by the enum's value; a value past the end of the list yields an empty
    // string.
    const QStringList names = texts.devices().deviceTypes();
    const int index = int(type);
    return index < names.size() ? names.at(index) : QString();
}

} // namespace

QString shortenDeviceName(const QString& name)
{
    if (name.size() <= kMaxShownName)
        return name;
    return name.left(kShortenedName) + QStringLiteral("...");
}

QString historyDeviceName(const MediaHistoryEntry& entry, const QList<FavoriteDevice>& favorites,
    const Translations& texts)
{
    if (!entry.fingerprint)
        return deviceTypeName(DeviceType::thisDevice, texts);
    // A paired record's name wins over the alias stored with the entry, and an edited alias wins
    // over the paired alias.
    if (const FavoriteDevice* paired = pairedWith(favorites, entry.fingerprint))
        return paired->editedAlias.value_or(paired->alias);
    if (entry.alias)
        return *entry.alias;
    return deviceTypeName(DeviceType::unknown, texts);
}

QList<HistoryDeviceFilter> buildHistoryFilters(const QList<MediaHistoryEntry>& entries,
    const QList<FavoriteDevice>& favorites, const Translations& texts)
{
    QList<HistoryDeviceFilter> seen;
    QSet<QString> known;
    bool withoutFingerprint = false;
    // First pass: one filter per distinct fingerprint, in the order the entries come.
    for (const MediaHistoryEntry& entry : entries) {
        if (!entry.fingerprint) {
            withoutFingerprint = true;
            continue;
        }
        // Deduplicates without regard to case, so "AB12" and "ab12" give one filter, named from
        // the first entry seen.
        const QString key = entry.fingerprint->toLower();
        if (known.contains(key))
            continue;
        known.insert(key);
        const FavoriteDevice* paired = pairedWith(favorites, entry.fingerprint);
        HistoryDeviceFilter filter;
        filter.fingerprint = entry.fingerprint;
        if (paired)
            filter.name = paired->editedAlias.value_or(paired->alias);
        else
            filter.name = entry.alias.value_or(deviceTypeName(DeviceType::unknown, texts));
        // A paired device's own type wins over the type stored on the entry.
        filter.deviceType = paired ? std::optional(paired->deviceType) : entry.deviceType;
        seen.append(filter);
    }

    QList<HistoryDeviceFilter> filters;
    filters.reserve(seen.size() + 1);
    // Second pass orders the filters: paired devices in the paired list's order, then unpaired
    // ones in first-seen order. Example: entries from B, A, C with the paired list [A, B] give A,
    // B, C.
    for (const FavoriteDevice& favorite : favorites) {
        const auto found = std::find_if(seen.cbegin(), seen.cend(),
            [&](const HistoryDeviceFilter& f) { return sameFingerprint(f.fingerprint, favorite.fingerprint); });
        if (found != seen.cend())
            filters.append(*found);
    }
    for (const HistoryDeviceFilter& filter : seen) {
        if (!pairedWith(favorites, filter.fingerprint))
            filters.append(filter);
    }
    // Entries without a fingerprint share one trailing filter that has no fingerprint.
    if (withoutFingerprint)
        filters.append({std::nullopt, deviceTypeName(DeviceType::thisDevice, texts), DeviceType::linux});
    return filters;
}

int restoreHistoryFilter(const HistoryFilterSelection& kept, const QList<HistoryDeviceFilter>& filters)
{
    int choice = -1;
    // A single device that has become several returns to all devices. Example: kept index 0 with
    // deviceCount 1, and now three filters, gives -1.
    if (kept.deviceCount == 1 && filters.size() >= 2) {
        choice = -1;
    } else if (kept.index >= 0) {
        const auto found = std::find_if(filters.cbegin(), filters.cend(),
            [&](const HistoryDeviceFilter& f) { return sameFingerprint(f.fingerprint, kept.fingerprint); });
        // Matched by fingerprint, not by the kept index, so a chip that moved keeps its choice; a
        // device that vanished falls back to all devices.
        choice = found == filters.cend() ? -1 : int(found - filters.cbegin());
    }
    // With exactly one filter, that device is always chosen; an empty list stays at -1.
    if (filters.size() == 1 && choice == -1)
        choice = 0;
    return choice;
}

HistoryFilterSelection historyFilterSelection(int index, const QList<HistoryDeviceFilter>& filters)
{
    if (index < 0 || index >= filters.size())
        return {-1, int(filters.size()), std::nullopt, std::nullopt};
    const HistoryDeviceFilter& filter = filters.at(index);
    return {index, int(filters.size()), filter.fingerprint, filter.name};
}

bool matchesHistoryFilter(const MediaHistoryEntry& entry, const HistoryDeviceFilter& filter)
{
    return sameFingerprint(entry.fingerprint, filter.fingerprint);
}

void HistorySelection::enter(const std::optional<QString>& id)
{
    m_mode = true;
    // Entering drops any earlier selection.
    m_ids.clear();
    if (id)
        m_ids.insert(*id);
}

void HistorySelection::add(const QString& id)
{
    m_ids.insert(id);
}

void HistorySelection::toggle(const QString& id)
{
    // QSet::remove reports whether the id was there. A new id is added without touching the mode;
    // a removed one ends the mode when it was the last.
    if (!m_ids.remove(id)) {
        m_ids.insert(id);
        return;
    }
    if (m_ids.isEmpty())
        exit();
}

void HistorySelection::longPress(const QString& id)
{
    if (!m_mode)
        enter(id);
    else
        add(id);
}

void HistorySelection::selectAll(const QStringList& visibleIds)
{
    // Replaces the selection outright and leaves the mode as it is, even for an empty list.
    m_ids = QSet<QString>(visibleIds.cbegin(), visibleIds.cend());
}

void HistorySelection::invert(const QStringList& visibleIds)
{
    QSet<QString> inverted;
    for (const QString& id : visibleIds) {
        if (!m_ids.contains(id))
            inverted.insert(id);
    }
    // Example: visible a, b, c with b selected gives a, c; with all three selected the set empties
    // and the mode ends.
    m_ids = inverted;
    if (m_ids.isEmpty())
        m_mode = false;
}

void HistorySelection::exit()
{
    m_mode = false;
    m_ids.clear();
}

bool HistorySelection::lostAny(const QStringList& visibleIds) const
{
    const QSet<QString> visible(visibleIds.cbegin(), visibleIds.cend());
    // Lets the tab end selecting when a selected entry is no longer listed.
    return std::any_of(m_ids.cbegin(), m_ids.cend(), [&](const QString& id) { return !visible.contains(id); });
}

} // namespace couchwave
