/*
 * Finds the interfaces that multicast traffic may use. The name filter compares lower-cased
 * prefixes, so "AWDL0" is skipped as well. For each interface that remains, only its first
 * non-loopback IPv4 address is taken. An interface with several such addresses therefore appears
 * once, and one with none does not appear.
 */
#include "discovery/multicast_interfaces.h"

namespace couchwave {

bool isUsableInterfaceName(const QString& name)
{
    const QString lower = name.toLower();
    return !lower.startsWith(u"awdl") && !lower.startsWith(u"llw");
}

QList<MulticastInterface> systemMulticastInterfaces()
{
    QList<MulticastInterface> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        if (!isUsableInterfaceName(iface.name()))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback()) {
                out.append(MulticastInterface{iface.name(), ip, iface});
                // The break stops after the first match, so each interface is listed once.
                break;
            }
        }
    }
    return out;
}

} // namespace couchwave
