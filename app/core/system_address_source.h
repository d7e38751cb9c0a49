#pragma once

#include "core/address_source.h"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace couchwave {

// The machine's interfaces through QNetworkInterface, with the kernel's netlink address
// events (IPv4 addresses added or removed) as the change signal.
class SystemAddressSource final : public AddressSource
{
    Q_OBJECT
public:
    // `sysClassNet` is where the kernel describes interfaces; tests point it elsewhere.
    explicit SystemAddressSource(QString sysClassNet = QStringLiteral("/sys/class/net"),
        QObject* parent = nullptr);
    ~SystemAddressSource() override;

    std::optional<QString> wifiAddress() override;
    QStringList interfaceAddresses() override;
    // Failing to open the netlink socket is logged; the addresses are then read only on
    // an explicit refresh.
    void watchChanges() override;

    // An interface is Wi-Fi when the kernel gives it a "wireless" folder or its uevent
    // says DEVTYPE=wlan (drivers differ in which they provide).
    static bool isWifiInterface(const QString& sysClassNet, const QString& name);

private:
    void readEvents();

    QString m_sysClassNet;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace couchwave
