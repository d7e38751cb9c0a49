#pragma once

#include "core/device_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace couchwave {

class FavoriteDevicesNotifier;

// The paired list as the devices tab reads and changes it. Each change throws when it
// could not be stored.
class PairedDeviceList
{
public:
    virtual ~PairedDeviceList() = default;
    virtual QList<FavoriteDevice> devices() const = 0;
    virtual QCoro::Task<void> move(int from, int to) = 0;
    virtual QCoro::Task<void> remove(QString fingerprint) = 0;
    virtual QCoro::Task<void> save(FavoriteDevice record) = 0;
};

// The stored paired list, which must outlive this.
class StoredPairedDevices final : public PairedDeviceList
{
public:
    explicit StoredPairedDevices(FavoriteDevicesNotifier& favorites) : m_favorites(favorites) {}

    QList<FavoriteDevice> devices() const override;
    QCoro::Task<void> move(int from, int to) override;
    QCoro::Task<void> remove(QString fingerprint) override;
    QCoro::Task<void> save(FavoriteDevice record) override;

private:
    FavoriteDevicesNotifier& m_favorites;
};

// What the devices tab starts on the network; the wiring gives the running application's.
class DevicesTabNetwork
{
public:
    virtual ~DevicesTabNetwork() = default;
    // Stores the name, restarts the server with it on `port` and looks for devices again.
    virtual QCoro::Task<void> renameThisDevice(QString name, int port) = 0;
    // Tells the peer the grants this device now gives it.
    virtual QCoro::Task<void> announceGrants(FavoriteDevice record) = 0;
};

} // namespace couchwave
