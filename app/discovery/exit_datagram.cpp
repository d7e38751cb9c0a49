/*
 * Keeps a copy of the exit announcement and its destination under one mutex, so that send can run
 * on whichever thread ends the process. prepare replaces everything at once. send opens a fresh
 * UDP socket and sends one multicast copy per listed interface address, then closes the socket and
 * returns the count.
 */
#include "discovery/exit_datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace couchwave {

void ExitDatagram::prepare(QByteArray payload, quint32 group, quint16 port, std::vector<quint32> interfaces)
{
    const std::lock_guard lock(m_mutex);
    m_payload = std::move(payload);
    m_group = group;
    m_port = port;
    m_interfaces = std::move(interfaces);
}

int ExitDatagram::send() const
{
    const std::lock_guard lock(m_mutex);
    if (m_payload.isEmpty())
        return 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // As every announcement: this link only, and not back to this device.
    const unsigned char ttl = 1;
    const unsigned char loop = 0;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_group);
    to.sin_port = htons(m_port);
    const auto sendOnce = [&] {
        return ::sendto(fd, m_payload.constData(), size_t(m_payload.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to)
            == m_payload.size();
    };
    int sent = 0;
    for (const quint32 address : m_interfaces) {
        in_addr via{};
        via.s_addr = htonl(address);
        // A copy counts only when the interface is accepted and sendto reports the whole payload
        // length; a failed interface is skipped, not retried.
        if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) == 0 && sendOnce())
            ++sent;
    }
    // Reached both when the interface list is empty and when every listed interface failed, so at
    // most one extra copy goes out by the default route.
    if (sent == 0) {
        in_addr any{};
        any.s_addr = htonl(INADDR_ANY);
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &any, sizeof any);
        if (sendOnce())
            ++sent;
    }
    ::close(fd);
    return sent;
}

} // namespace couchwave
