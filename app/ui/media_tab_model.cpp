/*
 * Presents the media tab's device lists to QML. MediaTabModel pulls its inputs through the
 * optional callbacks in its parts, sorts them with sortMediaDevices, and fills two MediaDeviceRows
 * lists, main and more, plus flags about this device. refresh has to be called whenever the inputs
 * change, and it emits changed every time. The open, scan, help and hidden-type actions forward to
 * matching callbacks, and an absent callback makes its action do nothing.
 */
#include "ui/media_tab_model.h"

#include "i18n/translation_settings.h"
#include "ui/media_tab_rules.h"

namespace couchwave {

MediaDeviceRows::MediaDeviceRows(QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(std::make_unique<QList<DeviceListEntry>>())
{
}

MediaDeviceRows::~MediaDeviceRows() = default;

int MediaDeviceRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries->size());
}

QVariant MediaDeviceRows::data(const QModelIndex& index, int role) const
{
    // Rows past the end and unknown roles both give an empty value.
    if (!index.isValid() || index.row() >= m_entries->size())
        return {};
    const DeviceListEntry& entry = m_entries->at(index.row());
    switch (role) {
    case TitleRole: {
        // An edited alias wins over the original one. An unpaired device's title gets a trailing "
        // *", so "Desk" shows as "Desk *".
        const QString name = entry.favorite.editedAlias.value_or(entry.favorite.alias);
        return entry.paired ? name : name + QStringLiteral(" *");
    }
    case ModelRole: {
        const int type = int(entry.device.deviceType);
        // With no reported model, the row shows the translated label of its device type; a type
        // outside the cached labels gives an empty string.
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
    return {{TitleRole, "rowTitle"}, {ModelRole, "rowModel"}, {AddressRole, "rowAddress"},
        {DeviceTypeRole, "rowType"}, {PairedRole, "rowPaired"}};
}

void MediaDeviceRows::setEntries(QList<DeviceListEntry> entries, const TranslationSettings& texts)
{
    // Labels are cached for every type from 0 through thisDevice, so data() never needs the
    // translations.
    QStringList labels;
    for (int i = 0; i <= int(DeviceType::thisDevice); ++i)
        labels.append(texts.deviceTypeLabel(i));
    // When neither the entries nor the labels changed, the model reset is skipped, so views are
    // not rebuilt by an empty refresh.
    const bool same = labels == m_typeLabels && entries.size() == m_entries->size()
        && std::equal(entries.begin(), entries.end(), m_entries->begin(), [](const auto& a, const auto& b) {
               return a.favorite == b.favorite && a.device == b.device && a.paired == b.paired;
           });
    if (same)
        return;
    beginResetModel();
    *m_entries = std::move(entries);
    m_typeLabels = std::move(labels);
    endResetModel();
}

MediaTabModel::MediaTabModel(Parts parts, const TranslationSettings& texts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_texts(texts)
{
    refresh();
}

MediaTabModel::~MediaTabModel() = default;

void MediaTabModel::refresh()
{
    const MediaTabInputs inputs = m_parts.inputs ? m_parts.inputs() : MediaTabInputs{};
    MediaTabLists lists = sortMediaDevices(inputs);
    m_main.setEntries(std::move(lists.main), m_texts);
    m_more.setEntries(std::move(lists.more), m_texts);
    m_showThis = lists.showThisDevice;
    m_thisInMain = lists.thisInMain;
    m_thisInMore = lists.thisInMore;
    // This device is not a row of the main list, so it is added to the count separately when it
    // shows there.
    m_mainCount = int(m_main.entries().size()) + (m_thisInMain ? 1 : 0);
    m_thisModel = m_parts.thisModel ? m_parts.thisModel() : QString();
    m_thisName = m_parts.thisName ? m_parts.thisName() : QString();
    m_scanning = m_parts.scanning && m_parts.scanning();
    m_hiddenTypes = inputs.hideDeviceTypes;
    Q_EMIT changed();
}

void MediaTabModel::open(const MediaDeviceRows& rows, int row)
{
    if (row < 0 || row >= rows.entries().size() || !m_parts.openEntry)
        return;
    const DeviceListEntry entry = rows.entries().at(row);
    m_parts.openEntry(entry);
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
    if (m_parts.openThisDevice)
        m_parts.openThisDevice();
}

void MediaTabModel::toggleShowMore()
{
    m_showMore = !m_showMore;
    Q_EMIT showMoreChanged();
}

void MediaTabModel::scanNow()
{
    if (m_parts.scanNow)
        m_parts.scanNow();
}

void MediaTabModel::openHelp()
{
    if (m_parts.openHelp)
        m_parts.openHelp();
}

bool MediaTabModel::typeShown(int type) const
{
    // Each bit of the mask hides one type: type 2 is hidden when bit value 4 (1 << 2) is set.
    return !(m_hiddenTypes & (1 << type));
}

void MediaTabModel::setTypeShown(int type, bool shown)
{
    // Types outside 0 through thisDevice are ignored, which keeps the shift inside the range the
    // rest of the mask uses.
    if (type < 0 || type > int(DeviceType::thisDevice))
        return;
    const int bits = shown ? (m_hiddenTypes & ~(1 << type)) : (m_hiddenTypes | (1 << type));
    if (bits == m_hiddenTypes)
        return;
    // The menu's boxes follow at once; the lists follow the stored setting.
    m_hiddenTypes = bits;
    Q_EMIT changed();
    if (m_parts.setHiddenTypes)
        m_parts.setHiddenTypes(bits);
}

} // namespace couchwave
