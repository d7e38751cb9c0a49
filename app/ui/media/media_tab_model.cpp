/*
 * MediaTabModel reads its inputs from the source, lets sortMediaDevices split them into the main
 * and "Show more" lists, and hands each list to a MediaDeviceRows that the QML view shows. refresh
 * has to run again whenever those inputs change, and the constructor runs it once so the lists are
 * filled before the view reads them. MediaDeviceRows keeps its rows behind a pointer. When the
 * type labels are unchanged it patches only the span of rows that differs, so the view can keep
 * its delegates. Row taps reach the routes by index into a list's current entries. The type filter
 * changes locally at once and is then written through the source.
 */
#include "ui/media/media_tab_model.h"

#include "i18n/translation_settings.h"
#include "ui/media/media_tab_rules.h"
#include "ui/media/media_tab_source.h"

#include <algorithm>

namespace couchwave {

// m_entries is allocated here and only its contents are replaced after this, so the pointer is
// never null.
MediaDeviceRows::MediaDeviceRows(QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(std::make_unique<QList<DeviceListEntry>>())
{
}

MediaDeviceRows::~MediaDeviceRows() = default;

int MediaDeviceRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent, which would be a child level, has no rows.
    return parent.isValid() ? 0 : int(m_entries->size());
}

QVariant MediaDeviceRows::data(const QModelIndex& index, int role) const
{
    // A row at or past the end gives an empty value rather than a read outside the list.
    if (!index.isValid() || index.row() >= m_entries->size())
        return {};
    const DeviceListEntry& entry = m_entries->at(index.row());
    switch (role) {
    case TitleRole: {
        // The edited alias wins over the alias. An unpaired device gets a trailing " *", so "Desk"
        // shows as "Desk *".
        const QString name = entry.favorite.editedAlias.value_or(entry.favorite.alias);
        return entry.paired ? name : name + QStringLiteral(" *");
    }
    case ModelRole: {
        const int type = int(entry.device.deviceType);
        // The model name the device reports comes first; otherwise the label for its type.
        // QStringList::value gives an empty string for a type outside the list.
        return entry.device.deviceModel.value_or(m_typeLabels.value(type));
    }
    case AddressRole: return entry.device.ip;
    case DeviceTypeRole: return int(entry.device.deviceType);
    case PairedRole: return entry.paired;
    default: return {};
    }
}

QHash<int, QByteArray> MediaDeviceRows::roleNames() const
{
    // Named as the device tile's required properties, which take them.
    return {{TitleRole, "rowTitle"}, {ModelRole, "deviceModel"}, {AddressRole, "address"},
        {DeviceTypeRole, "deviceType"}, {PairedRole, "paired"}};
}

void MediaDeviceRows::setEntries(QList<DeviceListEntry> entries, const TranslationSettings& texts)
{
    // Labels are collected for each DeviceType up to thisDevice in enum order, so a label's index
    // is the type's value.
    QStringList labels;
    for (int i = 0; i <= int(DeviceType::thisDevice); ++i)
        labels.append(texts.deviceTypeLabel(i));
    // A label change, such as a new language, changes every row's model text, so the whole model
    // is reset instead of being patched.
    if (labels != m_typeLabels) {
        beginResetModel();
        *m_entries = std::move(entries);
        m_typeLabels = std::move(labels);
        endResetModel();
        return;
    }
    // Only the rows that changed are announced: a reset would make the list build every row
    // anew each time one device comes, goes or is refreshed.
    const auto same = [](const DeviceListEntry& a, const DeviceListEntry& b) {
        // sortKey is left out, so only what the row shows and opens counts as a change.
        return a.favorite == b.favorite && a.device == b.device && a.paired == b.paired;
    };
    QList<DeviceListEntry>& rows = *m_entries;
    const qsizetype before = rows.size();
    const qsizetype after = entries.size();
    // head counts the leading rows that are equal in both lists.
    qsizetype head = 0;
    while (head < before && head < after && same(rows[head], entries[head]))
        ++head;
    qsizetype tail = 0;
    // tail is counted only over the rows past head, so the two never overlap. Example: old A B C D
    // and new A X D give head 1 and tail 1.
    while (tail < before - head && tail < after - head && same(rows[before - 1 - tail], entries[after - 1 - tail]))
        ++tail;
    const qsizetype oldMiddle = before - head - tail;
    const qsizetype newMiddle = after - head - tail;
    // Continuing the example: oldMiddle 2, newMiddle 1 and replaced 1, so row 1 becomes X
    // (dataChanged 1..1), and then row 2 (C) is removed.
    const qsizetype replaced = std::min(oldMiddle, newMiddle);
    for (qsizetype i = head; i < head + replaced; ++i)
        rows[i] = entries[i];
    if (replaced > 0)
        Q_EMIT dataChanged(index(int(head)), index(int(head + replaced - 1)));
    if (newMiddle > oldMiddle) {
        const qsizetype at = head + replaced;
        beginInsertRows({}, int(at), int(head + newMiddle - 1));
        // Rows before i already equal entries[0..i), so inserting entries[i] at i keeps the two
        // lists aligned. For old A D and new A X Y D, X and Y land at rows 1 and 2.
        for (qsizetype i = at; i < head + newMiddle; ++i)
            rows.insert(i, entries[i]);
        endInsertRows();
    } else if (oldMiddle > newMiddle) {
        const qsizetype at = head + replaced;
        beginRemoveRows({}, int(at), int(head + oldMiddle - 1));
        // Removes the surplus old middle rows, which follow the replaced ones.
        rows.remove(at, oldMiddle - newMiddle);
        endRemoveRows();
    }
}

MediaTabModel::MediaTabModel(std::unique_ptr<MediaTabSource> source, std::unique_ptr<MediaTabRoutes> routes,
    const TranslationSettings& texts, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_routes(std::move(routes))
    , m_texts(texts)
{
    // Filled here so the properties are valid before any QML binding reads them.
    refresh();
}

MediaTabModel::~MediaTabModel() = default;

void MediaTabModel::refresh()
{
    // Read once, then used both for sorting and for the hidden-type bits.
    const MediaTabInputs inputs = m_source->inputs();
    MediaTabLists lists = sortMediaDevices(inputs);
    m_main.setEntries(std::move(lists.main), m_texts);
    m_more.setEntries(std::move(lists.more), m_texts);
    m_showThis = lists.showThisDevice;
    m_thisInMain = lists.thisInMain;
    m_thisInMore = lists.thisInMore;
    // Counts the this-device row as one, as MediaTabLists::mainCount does.
    m_mainCount = int(m_main.entries().size()) + (m_thisInMain ? 1 : 0);
    m_thisModel = m_source->thisModel();
    m_thisName = m_source->thisName();
    m_scanning = m_source->scanning();
    m_hiddenTypes = inputs.hideDeviceTypes;
    // One signal covers every property declared with NOTIFY changed.
    Q_EMIT changed();
}

void MediaTabModel::open(const MediaDeviceRows& rows, int row)
{
    // An index outside the current list is ignored.
    if (row < 0 || row >= rows.entries().size())
        return;
    // Taken by value, so a refresh that the route triggers cannot change the entry it is reading.
    const DeviceListEntry entry = rows.entries().at(row);
    m_routes->openEntry(entry);
}

void MediaTabModel::openMain(int row)
{
    open(m_main, row);
}

void MediaTabModel::openMore(int row)
{
    open(m_more, row);
}

void MediaTabModel::openThisDevice()
{
    m_routes->openThisDevice();
}

void MediaTabModel::toggleShowMore()
{
    // Only local and not stored; it has a signal of its own.
    m_showMore = !m_showMore;
    Q_EMIT showMoreChanged();
}

void MediaTabModel::scanNow()
{
    m_source->scanNow();
}

void MediaTabModel::openHelp()
{
    m_routes->openHelp();
}

bool MediaTabModel::typeShown(int type) const
{
    // A set bit means hidden. For example, hiddenTypes 0b100 hides type 2.
    return !(m_hiddenTypes & (1 << type));
}

void MediaTabModel::setTypeShown(int type, bool shown)
{
    // Types outside the DeviceType range are ignored, so the bit set only ever holds DeviceType
    // bits.
    if (type < 0 || type > int(DeviceType::thisDevice))
        return;
    const int bits = shown ? (m_hiddenTypes & ~(1 << type)) : (m_hiddenTypes | (1 << type));
    // No change means no signal and no write.
    if (bits == m_hiddenTypes)
        return;
    // The menu's boxes follow at once; the lists follow the stored setting.
    m_hiddenTypes = bits;
    Q_EMIT changed();
    m_source->setHiddenTypes(bits);
}

} // namespace couchwave
