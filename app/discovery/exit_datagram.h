#pragma once

#include <QByteArray>

#include <mutex>
#include <vector>

namespace couchwave {

// The exit announcement as plain bytes and addresses, sent with system calls alone: for a
// process that ends without its loop (Qt ends it with exit(1) when the X server goes), on
// whichever thread that happens, while Qt's own objects may be going already.
class ExitDatagram
{
public:
    // `group` and the interface addresses are IPv4 in host order; no interfaces sends by
    // the routing table's choice.
    void prepare(QByteArray payload, quint32 group, quint16 port, std::vector<quint32> interfaces);
    // Sends what was prepared last, once on each interface; nothing before the first prepare.
    // Returns how many copies went out.
    int send() const;

private:
    mutable std::mutex m_mutex;
    QByteArray m_payload;
    quint32 m_group = 0;
    quint16 m_port = 0;
    std::vector<quint32> m_interfaces;
};

} // namespace couchwave
