#pragma once

#include "net/http_router.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace couchwave {

class HttpServerConnection;
class ServerTlsContext;

// The server layer's own limits, beyond the route's body limit.
struct HttpServerLimits
{
    std::chrono::milliseconds handshake{5'000};
    std::chrono::milliseconds head{10'000};
    std::chrono::milliseconds body{30'000};
    std::chrono::milliseconds idle{60'000};
    qint64 maxHeadBytes = 16 * 1024;
    int maxHeaders = 64;
    // At the cap a new connection takes the place of the oldest one that has not finished a
    // request head, else of the one idle longest between requests; a request in flight and a
    // handler that awaits keep theirs. The cap per address refuses.
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;
    // After an early answer (the rest of the request unread), what the peer still sends is
    // read and dropped for this long and up to this much before the connection closes.
    std::chrono::milliseconds linger{5'000};
    qint64 lingerBytes = 4 * 1024 * 1024;
    // What a connection buffers from the network while it is not reading (a handler runs).
    qint64 readBufferBytes = 128 * 1024;
};

// The listening socket could not be made; the text is the system's own ("Address already
// in use").
class BindError : public std::runtime_error
{
public:
    BindError(const std::string& reason, quint16 port)
        : std::runtime_error(reason)
        , m_port(port)
    {
    }
    quint16 port() const { return m_port; }

private:
    quint16 m_port;
};

// The HTTPS server: HTTP/1.1 over TLS 1.2 or later on IPv4, one request at a time per
// connection, routes from an HttpRouter. A client certificate is asked for but not
// required; routes see its fingerprint. Closing aborts every connection, and an answer
// that a handler finishes afterwards is dropped.
//
// It accepts on a listening socket of its own rather than QTcpServer's, whose accept loop
// runs for as long as new connections keep coming: a peer that reconnects without pause
// would hold the event loop there. Here each pass of the loop takes a bounded number.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    // Throws when the certificate or the key cannot be used.
    HttpServer(HttpRouter router, const QSslCertificate& certificate, const QSslKey& privateKey,
               HttpServerLimits limits = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on all IPv4 interfaces; port 0 picks a free one. Throws BindError on failure.
    void bind(quint16 port);
    quint16 port() const { return m_port; }

    // Stops listening and aborts every open connection.
    void closeForcibly();

    int connectionCount() const { return int(m_connections.size()); }

private:
    friend class HttpServerConnection;
    void stopListening();
    void acceptPending();
    void incomingConnection(int descriptor, const QHostAddress& peer, quint16 peerPort);
    void connectionClosed(HttpServerConnection* connection);
    bool makeRoom();
    // Orders what connections do (accepted, fell idle), so that "oldest" needs no clock.
    quint64 nextTick() { return ++m_ticks; }

    std::shared_ptr<const HttpRouter> m_router;
    HttpServerLimits m_limits;
    // One TLS context for every connection.
    std::shared_ptr<const ServerTlsContext> m_tls;
    int m_listener = -1;
    quint16 m_port = 0;
    std::unique_ptr<QSocketNotifier> m_acceptable;
    QSet<HttpServerConnection*> m_connections;
    quint64 m_ticks = 0;
    QHash<QHostAddress, int> m_perAddress;
};

} // namespace couchwave
