#include "net/http_server.h"

#include "net/http_server_connection.h"
#include "net/server_log.h"
#include "net/server_tls_context.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace couchwave {

namespace {

// Connections taken from the listening socket in one pass of the event loop; the rest wait
// for the next pass, after the connections already accepted have had their turn.
constexpr int kAcceptsPerPass = 32;

} // namespace

HttpServer::HttpServer(HttpRouter router, const QSslCertificate& certificate, const QSslKey& privateKey,
                       HttpServerLimits limits, QObject* parent)
    : QObject(parent)
    , m_router(std::make_shared<const HttpRouter>(std::move(router)))
    , m_limits(limits)
    , m_tls(std::make_shared<const ServerTlsContext>(TlsCredentials{certificate, privateKey}))
{
}

HttpServer::~HttpServer()
{
    closeForcibly();
}

void HttpServer::bind(quint16 port)
{
    stopListening();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw BindError(std::strerror(errno), port);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string error = std::strerror(errno);
        ::close(fd);
        throw BindError(error, port);
    }
    m_listener = fd;
    m_port = ntohs(address.sin_port);
    m_acceptable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_acceptable.get(), &QSocketNotifier::activated, this, &HttpServer::acceptPending);
}

void HttpServer::stopListening()
{
    m_acceptable.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void HttpServer::acceptPending()
{
    for (int i = 0; i < kAcceptsPerPass && m_listener >= 0; ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const int descriptor = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0)
            return;
        incomingConnection(descriptor, QHostAddress(reinterpret_cast<const sockaddr*>(&peer)), ntohs(peer.sin_port));
    }
}

void HttpServer::closeForcibly()
{
    stopListening();
    const auto connections = m_connections;
    for (HttpServerConnection* connection : connections)
        connection->abort();
    m_connections.clear();
    m_perAddress.clear();
}

void HttpServer::incomingConnection(int descriptor, const QHostAddress& peer, quint16 peerPort)
{
    // Counted before the handshake, so that half-open handshakes are bounded too. A refusal
    // costs no TLS work: the descriptor is closed before any stream exists, and an accepted
    // connection has no TLS session until its peer speaks.
    if (m_perAddress.value(peer) >= m_limits.maxConnectionsPerAddress || !makeRoom()) {
        qCDebug(lcServer) << "Refused connection from" << peer.toString() << ": too many connections";
        ::close(descriptor);
        return;
    }
    auto* connection = new HttpServerConnection(descriptor, peer, peerPort, m_tls, m_router, m_limits, this);
    m_connections.insert(connection);
    m_perAddress[peer] += 1;
}

bool HttpServer::makeRoom()
{
    if (int(m_connections.size()) < m_limits.maxConnections)
        return true;
    // Holding a slot without ever sending a request is what a flood does, so such a
    // connection goes first (one that has not said a word before one in the middle of its
    // handshake or head); then the one idle longest between requests, as a keep-alive
    // connection is only a convenience to its client. Oldest first within each.
    HttpServerConnection* chosen = nullptr;
    for (HttpServerConnection* connection : std::as_const(m_connections)) {
        const auto standing = connection->standing();
        if (standing == HttpServerConnection::Standing::busy)
            continue;
        if (!chosen || standing < chosen->standing()
            || (standing == chosen->standing() && connection->standingSince() < chosen->standingSince()))
            chosen = connection;
    }
    if (!chosen)
        return false;
    qCDebug(lcServer) << "Dropped connection from" << chosen->peerAddress().toString() << "for a new one: too many connections";
    chosen->abort();
    return int(m_connections.size()) < m_limits.maxConnections;
}

void HttpServer::connectionClosed(HttpServerConnection* connection)
{
    if (!m_connections.remove(connection))
        return;
    auto it = m_perAddress.find(connection->peerAddress());
    if (it != m_perAddress.end() && --it.value() <= 0)
        m_perAddress.erase(it);
}

} // namespace couchwave
