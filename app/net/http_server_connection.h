#pragma once

#include "net/connection_watch.h"
#include "net/http_message_parser.h"
#include "net/http_router.h"
#include "net/http_server.h"

#include <QObject>
#include <QPointer>
#include "net/tls_stream.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>
#include <optional>

#include <memory>

namespace couchwave {

// One accepted connection: the TLS handshake, then requests one at a time. While a handler
// runs nothing more is parsed (the socket's read buffer is bounded) and no timer runs; a
// handler that watches for its caller's hang-up has the connection closed as soon as the
// caller sends more.
// Until the peer sends its first bytes there is no TLS session: a peer that only holds
// connections open costs no TLS set-up.
class HttpServerConnection : public QObject
{
    Q_OBJECT
public:
    HttpServerConnection(int descriptor, const QHostAddress& peerAddress, quint16 peerPort,
                         std::shared_ptr<const ServerTlsContext> tls, std::shared_ptr<const HttpRouter> router,
                         const HttpServerLimits& limits, HttpServer* server);
    ~HttpServerConnection() override;

    // What the connection is doing, as the server's cap sees it: in the order in which
    // connections give way to a new one; a busy one (a request in flight, a handler that
    // awaits, an answer going out) never does.
    enum class Standing { silent, beforeHead, idle, busy };
    Standing standing() const;
    // When the connection came to stand where it is (a tick of its server's).
    quint64 standingSince() const { return m_since; }

    QHostAddress peerAddress() const { return m_peerAddress; }
    void abort();

private:
    // Lingering: an early answer went out with the rest of the request unread; what still
    // comes is dropped, so that closing does not reset the connection under the answer.
    enum class Phase { Handshake, Head, Body, Handling, Idle, Closing, Lingering };

    void onEncrypted();
    void onClosed();
    void onReadyRead();
    void closeIfWatchedPeerSends();
    void processInput();
    void dispatch();
    enum class After { keepAlive, close, linger };
    void respond(const HttpResponse& response, bool withBody, After after);
    void failAndClose(int status, const QString& text);
    void linger();
    std::optional<std::chrono::milliseconds> limitOf(Phase phase) const;
    void arm(Phase phase);
    void runTimerFor(std::chrono::milliseconds interval);
    void onTimeout();
    void finish();

    static QCoro::Task<void> runHandler(QPointer<HttpServerConnection> self,
                                        std::shared_ptr<const HttpRouter> router, HttpRequest request,
                                        bool head, After after);

    TlsStream m_stream;
    std::shared_ptr<const HttpRouter> m_router;
    HttpServerLimits m_limits;
    QPointer<HttpServer> m_server;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QString m_peerFingerprint;
    // The request whose handler runs, told when the connection goes before its answer.
    std::shared_ptr<ConnectionWatch> m_handling;
    HttpMessageParser m_parser;
    QByteArray m_pending;   // read but not yet parsed (bytes of a following request)
    // One timer for every phase's limit; it may fire before the deadline (see arm()).
    QTimer m_timer;
    QDeadlineTimer m_timerDue;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    Phase m_phase = Phase::Handshake;
    quint64 m_since = 0;
    bool m_continueSent = false;
    bool m_finished = false;
};

} // namespace couchwave
