#pragma once

#include "core/device_records.h"
#include "core/enums.h"
#include "core/media_records.h"
#include "i18n/translations.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace couchwave {

// A device that occurs in the history; no fingerprint stands for this device's own
// entries (the last chip, "This Device").
struct HistoryDeviceFilter
{
    std::optional<QString> fingerprint;
    QString name;
    std::optional<DeviceType> deviceType;
    bool operator==(const HistoryDeviceFilter&) const = default;
};

// The history tab's chosen device, kept for the life of the view tree so that it outlives
// the tab and the home page's Clear button can read it. Not stored.
struct HistoryFilterSelection
{
    // -1 for all devices.
    int index = -1;
    // How many device filters there were when it was written.
    std::optional<int> deviceCount;
    std::optional<QString> fingerprint;
    std::optional<QString> name;
};

// Names of 32 characters or fewer stay; longer ones keep 29 and end in "...".
QString shortenDeviceName(const QString& name);

// The name an entry's device goes by: "This Device" without a fingerprint, else its paired
// record's edited alias or alias, else the entry's alias, else "Unknown".
QString historyDeviceName(const MediaHistoryEntry& entry, const QList<FavoriteDevice>& favorites,
    const Translations& texts);

// One filter per device of the history, paired devices first in the paired list's order,
// the others by first appearance (newest first), then "This Device" when some entry has
// no fingerprint.
QList<HistoryDeviceFilter> buildHistoryFilters(const QList<MediaHistoryEntry>& entries,
    const QList<FavoriteDevice>& favorites, const Translations& texts);

// The filter index the tab shows for the kept choice: back to all devices when a single
// device became several, the same device by fingerprint otherwise, and the only device when
// there is just one.
int restoreHistoryFilter(const HistoryFilterSelection& kept, const QList<HistoryDeviceFilter>& filters);

// The kept choice after the tab shows `index` (-1 or out of range: all devices).
HistoryFilterSelection historyFilterSelection(int index, const QList<HistoryDeviceFilter>& filters);

bool matchesHistoryFilter(const MediaHistoryEntry& entry, const HistoryDeviceFilter& filter);

// The tab's selection mode and selected ids. Each operation follows the tab's rules; the
// owner compares mode() before and after to tell the home page.
class HistorySelection
{
public:
    bool mode() const { return m_mode; }
    const QSet<QString>& ids() const { return m_ids; }
    bool contains(const QString& id) const { return m_ids.contains(id); }

    // Mode on; the selection is `id` alone, or empty.
    void enter(const std::optional<QString>& id);
    void add(const QString& id);
    // Removes a selected id (leaving the mode when none is left) or adds it.
    void toggle(const QString& id);
    // A long press: enters with the id outside the mode, adds it inside.
    void longPress(const QString& id);
    void selectAll(const QStringList& visibleIds);
    // The visible ids not selected; none of them leaves the mode.
    void invert(const QStringList& visibleIds);
    void exit();
    // Whether some selected id is not among the visible ones.
    bool lostAny(const QStringList& visibleIds) const;

private:
    bool m_mode = false;
    QSet<QString> m_ids;
};

} // namespace couchwave
