#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <functional>

namespace couchwave {

// An interface announcements go out on and the listener joins the group on, with the
// IPv4 address that names it as the outgoing multicast interface.
struct MulticastInterface
{
    QString name;
    QHostAddress address;
    QNetworkInterface interface;
};

using MulticastInterfaceLister = std::function<QList<MulticastInterface>()>;

// Apple's peer-to-peer links (awdl*, llw*) carry no LAN traffic.
bool isUsableInterfaceName(const QString& name);

// The system's interfaces with a usable name and a non-loopback IPv4 address, each with
// its first such address.
QList<MulticastInterface> systemMulticastInterfaces();

} // namespace couchwave
