#include "net/http_server.h"

#include "net/http_server_connection.h"
#include "net/server_log.h"
#include "net/tls_configuration.h"

#include <QSslConfiguration>
#include <QSslKey>

#include <optional>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace couchwave {

HttpServer::HttpServer(HttpRouter router, const QSslCertificate& certificate, const QSslKey& privateKey,
                       HttpServerLimits limits, QObject* parent)
    : QSslServer(parent)
    , m_router(std::make_shared<const HttpRouter>(std::move(router)))
    , m_limits(limits)
{
    QSslConfiguration tls = baseTlsConfiguration({certificate, privateKey});
    tls.setPeerVerifyMode(QSslSocket::QueryPeer);
    setSslConfiguration(tls);
}

HttpServer::~HttpServer()
{
    closeForcibly();
}

void HttpServer::bind(quint16 port)
{
    if (!listen(QHostAddress::AnyIPv4, port))
        throw std::runtime_error(errorString().toStdString());
}

void HttpServer::closeForcibly()
{
    close();
    const auto connections = m_connections;
    for (HttpServerConnection* connection : connections)
        connection->abort();
    m_connections.clear();
    m_withoutHead.clear();
    m_perAddress.clear();
}

namespace {

// The peer of an accepted descriptor, read without any socket object around it.
std::optional<QHostAddress> peerOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::nullopt;
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

} // namespace

void HttpServer::incomingConnection(qintptr descriptor)
{
    // Counted before the handshake, so that half-open handshakes are bounded too. A refusal
    // costs no TLS work: the descriptor is closed before any socket object exists.
    const std::optional<QHostAddress> peer = peerOf(descriptor);
    if (!peer || m_perAddress.value(*peer) >= m_limits.maxConnectionsPerAddress || !makeRoom()) {
        if (peer)
            qCDebug(lcServer) << "Refused connection from" << peer->toString() << ": too many connections";
        ::close(int(descriptor));
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    socket->setReadBufferSize(m_limits.readBufferBytes);
    socket->setSslConfiguration(sslConfiguration());
    auto* connection = new HttpServerConnection(socket, m_router, m_limits, this);
    m_connections.insert(connection);
    m_withoutHead.append(connection);
    m_perAddress[*peer] += 1;
    socket->startServerEncryption();
}

bool HttpServer::makeRoom()
{
    if (int(m_connections.size()) < m_limits.maxConnections)
        return true;
    if (m_withoutHead.isEmpty())
        return false;
    // Holding a slot without ever sending a request is what a flood does; a caller that
    // has sent a request head keeps its connection.
    HttpServerConnection* oldest = m_withoutHead.first();
    qCDebug(lcServer) << "Dropped connection from" << oldest->peerAddress().toString() << "for a new one: too many connections";
    oldest->abort();
    return int(m_connections.size()) < m_limits.maxConnections;
}

void HttpServer::headFinished(HttpServerConnection* connection)
{
    m_withoutHead.removeOne(connection);
}

void HttpServer::connectionClosed(HttpServerConnection* connection)
{
    if (!m_connections.remove(connection))
        return;
    m_withoutHead.removeOne(connection);
    auto it = m_perAddress.find(connection->peerAddress());
    if (it != m_perAddress.end() && --it.value() <= 0)
        m_perAddress.erase(it);
}

} // namespace couchwave
