/*
 * Models for the asking side's two pairing dialogs. The picker keeps a snapshot of the devices its
 * Actions callbacks give, taken again by refresh, and hands a chosen row or the address dialog to
 * those callbacks; a callback left empty makes its action do nothing. The address dialog parses
 * the typed text, probes it in a detached coroutine, and reports busy and failed through one
 * changed signal; a device that answers goes to the Found callback.
 */
#include "ui/devices/pairing_dialogs.h"

#include "core/detached_task.h"
#include "core/device_records.h"
#include "ui/devices/pairing_rules.h"

#include <QPointer>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcDevicesTab)

NearbyDevicePickerModel::NearbyDevicePickerModel(Actions actions, QObject* parent)
    : QAbstractListModel(parent)
    , m_actions(std::move(actions))
{
    // Takes the first snapshot so the list is filled before a view binds to it.
    refresh();
}

NearbyDevicePickerModel::~NearbyDevicePickerModel() = default;

int NearbyDevicePickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant NearbyDevicePickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return {};
    const Device& device = m_devices.at(index.row());
    switch (role) {
    case NameRole: return device.alias;
    case DeviceTypeRole: return int(device.deviceType);
    default: return {};
    }
}

QHash<int, QByteArray> NearbyDevicePickerModel::roleNames() const
{
    return {{NameRole, "name"}, {DeviceTypeRole, "deviceType"}};
}

void NearbyDevicePickerModel::refresh()
{
    QList<Device> next = m_actions.devices ? m_actions.devices() : QList<Device>();
    // Resets only on a real change, and countChanged follows only when the size differs: three
    // devices replaced by three others resets the model without countChanged.
    if (next != m_devices) {
        const bool countChanges = next.size() != m_devices.size();
        beginResetModel();
        m_devices = std::move(next);
        endResetModel();
        if (countChanges)
            Q_EMIT countChanged();
    }
    const bool scanning = m_actions.scanning && m_actions.scanning();
    if (scanning != m_scanning) {
        m_scanning = scanning;
        Q_EMIT scanningChanged();
    }
}

void NearbyDevicePickerModel::scanNow()
{
    if (m_actions.scanNow)
        m_actions.scanNow();
}

void NearbyDevicePickerModel::pairWith(int row)
{
    if (row < 0 || row >= m_devices.size() || !m_actions.pairWith)
        return;
    // A copy: the opener closes the picker, and this model with it.
    const Device device = m_devices.at(row);
    // The callback is copied too: it lives inside this model, which may be destroyed while the
    // callback runs.
    const auto pair = m_actions.pairWith;
    pair(device);
}

void NearbyDevicePickerModel::openAddByAddress()
{
    if (const auto open = m_actions.openAddByAddress)
        open();
}

AddDeviceByAddressModel::AddDeviceByAddressModel(int defaultPort, Probe probe, Found found, QObject* parent)
    : QObject(parent)
    , m_defaultPort(defaultPort)
    , m_probe(std::move(probe))
    , m_found(std::move(found))
{
}

void AddDeviceByAddressModel::submit(const QString& text)
{
    runDetached(runSubmit(text), lcDevicesTab(), QStringLiteral("Adding a device by its address failed:"));
}

QCoro::Task<void> AddDeviceByAddressModel::runSubmit(QString text)
{
    // An empty text, or a probe already running, does nothing; text that does not parse sets
    // failed without probing.
    if (text.isEmpty() || m_busy)
        co_return;
    const std::optional<ProbeAddress> address = probeAddressFor(text, m_defaultPort);
    if (!address) {
        m_failed = true;
        Q_EMIT changed();
        co_return;
    }
    m_busy = true;
    Q_EMIT changed();
    QPointer<AddDeviceByAddressModel> self(this);
    // The dialog may close while the probe runs; the device found is still handed on.
    const Found found = m_found;
    std::optional<Device> device;
    if (m_probe) {
        auto probing = m_probe(address->host, address->port);
        device = co_await probing;
    }
    // A found device is handed on even if the dialog has gone, and busy is left set.
    if (device) {
        if (found)
            found(*device);
        co_return;
    }
    // After a probe that found nothing, only a model still alive clears busy and shows the
    // failure.
    if (!self)
        co_return;
    m_busy = false;
    m_failed = true;
    Q_EMIT changed();
}

} // namespace couchwave
