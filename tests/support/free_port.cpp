/*
 * Picks random ports that bind for both TCP and UDP between 10,000 and the start of the system's
 * ephemeral range, never returning the same one twice.
 */
#include "support/free_port.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

#include <algorithm>
#include <set>

namespace couchwave::test {

namespace {

constexpr int kLowestPort = 10'000;

int ephemeralPortsStart()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    bool ok = false;
    int start = 0;
    if (range.open(QIODevice::ReadOnly))
        start = QString::fromLatin1(range.readAll()).split(u'\t').value(0).trimmed().toInt(&ok);
    // Falls back to 32,768 when the file can't be read or its first tab-separated field isn't a
    // number.
    return ok ? start : 32'768;
}

} // namespace

int freeTcpPort()
{
    static std::set<int> handedOut;
    // The range stays at least 1,000 wide even if the ephemeral range starts low; bounded excludes
    // the upper end.
    const int highest = std::max(ephemeralPortsStart(), kLowestPort + 1'000);
    for (;;) {
        const int port = QRandomGenerator::global()->bounded(kLowestPort, highest);
        if (handedOut.contains(port))
            continue;
        QTcpServer tcp;
        QUdpSocket udp;
        // Both sockets close at the end of the loop body, freeing the port for the server.
        if (!tcp.listen(QHostAddress::AnyIPv4, quint16(port)) || !udp.bind(QHostAddress::AnyIPv4, quint16(port)))
            continue;
        handedOut.insert(port);
        return port;
    }
}

} // namespace couchwave::test
