#include "net/http_server.h"

#include "net/http_server_connection.h"
#include "net/server_log.h"

#include <QSslConfiguration>
#include <QSslKey>

#include <stdexcept>

namespace couchwave {

HttpServer::HttpServer(HttpRouter router, const QSslCertificate& certificate, const QSslKey& privateKey,
                       HttpServerLimits limits, QObject* parent)
    : QSslServer(parent)
    , m_router(std::make_shared<const HttpRouter>(std::move(router)))
    , m_limits(limits)
{
    QSslConfiguration tls;
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(privateKey);
    // No authority is trusted: a client certificate only ever counts by its fingerprint.
    tls.setCaCertificates({});
    tls.setPeerVerifyMode(QSslSocket::QueryPeer);
    tls.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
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
    m_perAddress.clear();
}

void HttpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Counted before the handshake, so that half-open handshakes are bounded too.
    const QHostAddress peer = socket->peerAddress();
    if (int(m_connections.size()) >= m_limits.maxConnections
        || m_perAddress.value(peer) >= m_limits.maxConnectionsPerAddress) {
        qCDebug(lcServer) << "Refused connection from" << peer.toString() << ": too many connections";
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setReadBufferSize(m_limits.readBufferBytes);
    socket->setSslConfiguration(sslConfiguration());
    auto* connection = new HttpServerConnection(socket, m_router, m_limits, this);
    m_connections.insert(connection);
    m_perAddress[peer] += 1;
    socket->startServerEncryption();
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
