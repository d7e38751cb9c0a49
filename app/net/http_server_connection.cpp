#include "net/http_server_connection.h"

#include "net/fingerprint_registry.h"
#include "net/server_log.h"

#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

namespace couchwave {

namespace {

HttpMessageParser::Limits parserLimits(const HttpServerLimits& limits)
{
    return {limits.maxHeadBytes, limits.maxHeaders, kRequestBodyLimit};
}

// Splits a request target into its decoded path and query. Only origin-form targets
// ("/path?query") are served.
std::optional<std::pair<QString, QUrlQuery>> splitTarget(const QByteArray& target)
{
    if (!target.startsWith('/'))
        return std::nullopt;
    const qsizetype mark = target.indexOf('?');
    const QByteArray rawPath = mark < 0 ? target : target.left(mark);
    const QByteArray rawQuery = mark < 0 ? QByteArray() : target.mid(mark + 1);
    QString path = QUrl::fromPercentEncoding(rawPath);
    return std::pair{std::move(path), QUrlQuery(QString::fromUtf8(rawQuery))};
}

} // namespace

HttpServerConnection::HttpServerConnection(int descriptor, const QHostAddress& peerAddress, quint16 peerPort,
                                           const QSslConfiguration& tls, std::shared_ptr<const HttpRouter> router,
                                           const HttpServerLimits& limits, HttpServer* server)
    : QObject(server)
    , m_descriptor(descriptor)
    , m_tls(tls)
    , m_firstBytes(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read))
    , m_router(std::move(router))
    , m_limits(limits)
    , m_server(server)
    , m_peerAddress(peerAddress)
    , m_peerPort(peerPort)
    , m_parser(HTTP_REQUEST, parserLimits(limits))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpServerConnection::onTimeout);
    connect(m_firstBytes.get(), &QSocketNotifier::activated, this, &HttpServerConnection::startTls);
    arm(Phase::Handshake);
}

void HttpServerConnection::startTls()
{
    // Called from the notifier's own signal: it goes at the next pass of the loop.
    m_firstBytes->setEnabled(false);
    m_firstBytes.release()->deleteLater();
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(m_descriptor)) {
        delete socket;
        return finish();
    }
    m_socket = socket;
    m_socket->setReadBufferSize(m_limits.readBufferBytes);
    m_socket->setSslConfiguration(m_tls);
    connect(m_socket, &QSslSocket::encrypted, this, &HttpServerConnection::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpServerConnection::onReadyRead);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &HttpServerConnection::onWritten);
    // Both can be reported from inside the TLS layer, which must not lose its socket while it
    // runs: the connection ends on the next pass of the event loop.
    connect(m_socket, &QSslSocket::disconnected, this, &HttpServerConnection::finish, Qt::QueuedConnection);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            qCDebug(lcServer) << "Connection from" << m_peerAddress.toString() << "failed:" << m_socket->errorString();
        QMetaObject::invokeMethod(this, &HttpServerConnection::finish, Qt::QueuedConnection);
    });
    m_socket->startServerEncryption();
}

HttpServerConnection::~HttpServerConnection()
{
    if (!m_socket && m_descriptor >= 0)
        ::close(m_descriptor);
    if (!m_finished && m_server)
        m_server->connectionClosed(this);
}

void HttpServerConnection::abort()
{
    if (m_socket)
        m_socket->abort();
    finish();
}

void HttpServerConnection::onEncrypted()
{
    const QSslCertificate peer = m_socket->peerCertificate();
    if (!peer.isNull())
        m_peerFingerprint = peerFingerprint(peer);
    arm(Phase::Head);
    processInput();
}

void HttpServerConnection::onReadyRead()
{
    if (m_phase == Phase::Lingering)
        return linger();
    if (m_phase == Phase::Handling || m_phase == Phase::Closing)
        return;
    processInput();
}

void HttpServerConnection::processInput()
{
    if (m_finished || !m_socket->isEncrypted())
        return;
    while (m_phase != Phase::Handling && m_phase != Phase::Closing && m_phase != Phase::Lingering) {
        if (m_pending.isEmpty()) {
            if (m_socket->bytesAvailable() <= 0)
                return;
            m_pending = m_socket->read(m_limits.readBufferBytes);
        }
        const bool wasIdle = m_phase == Phase::Idle;
        const qint64 used = m_parser.feed(m_pending.constData(), m_pending.size());
        m_pending.remove(0, used);
        if (wasIdle && m_parser.messageBegun())
            arm(Phase::Head);

        if (m_parser.error() == HttpMessageParser::Error::HeadTooLarge)
            return failAndClose(431, QStringLiteral("Request Header Fields Too Large"));
        if (m_parser.error() != HttpMessageParser::Error::None)
            return failAndClose(400, QStringLiteral("Bad Request"));

        if (m_parser.headComplete() && m_phase == Phase::Head) {
            if (!m_headSeen && m_server)
                m_server->headFinished(this);
            m_headSeen = true;
            if (m_parser.bodyTooLarge())
                return dispatch();
            arm(Phase::Body);
            const auto expect = m_parser.header("expect");
            if (expect && expect->compare("100-continue", Qt::CaseInsensitive) == 0 && !m_continueSent) {
                m_continueSent = true;
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
        }
        if (m_parser.bodyTooLarge() || m_parser.messageComplete())
            return dispatch();
        if (used == 0 && !m_pending.isEmpty())
            return failAndClose(400, QStringLiteral("Bad Request"));
    }
}

void HttpServerConnection::dispatch()
{
    m_timer.stop();
    m_phase = Phase::Handling;

    HttpRequest request;
    request.method = m_parser.method();
    request.headers = m_parser.headers();
    request.body = {m_parser.bodyTooLarge() ? QByteArray() : m_parser.body(), m_parser.bodyTooLarge()};
    request.peerAddress = m_peerAddress;
    request.peerPort = m_peerPort;
    request.peerFingerprint = m_peerFingerprint;
    const auto target = splitTarget(m_parser.target());
    if (!target)
        return failAndClose(400, QStringLiteral("Bad Request"));
    request.path = target->first;
    request.query = target->second;

    const bool head = request.method == "HEAD";
    // A body left unread cannot be skipped reliably, so such a connection ends after its
    // answer, and lingers while the peer is still sending it.
    const After after = m_parser.bodyTooLarge() ? After::linger : m_parser.keepAlive() ? After::keepAlive : After::close;
    runHandler(QPointer(this), m_router, std::move(request), head, after);
}

QCoro::Task<void> HttpServerConnection::runHandler(QPointer<HttpServerConnection> self,
                                                   std::shared_ptr<const HttpRouter> router,
                                                   HttpRequest request, bool head, After after)
{
    HttpResponse response;
    const auto match = router->match(request.method, request.path);
    if (!match) {
        response = HttpResponse::plainText(404, QStringLiteral("Route not found"));
    } else {
        request.pathParameter = match->parameter;
        const QString what = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
        try {
            auto handling = (*match->handler)(std::move(request));
            response = co_await handling;
        } catch (const std::exception& error) {
            qCWarning(lcServer).noquote() << "Request" << what << "failed:" << error.what();
            response = HttpResponse::plainText(500, QStringLiteral("Internal Server Error"));
        } catch (...) {
            qCWarning(lcServer).noquote() << "Request" << what << "failed";
            response = HttpResponse::plainText(500, QStringLiteral("Internal Server Error"));
        }
    }
    // The connection may have been closed (or the server stopped) while the handler ran.
    if (!self || self->m_finished)
        co_return;
    self->respond(response, !head, after);
}

void HttpServerConnection::respond(const HttpResponse& response, bool withBody, After after)
{
    m_socket->write(response.serialize(after == After::keepAlive, withBody));
    if (after == After::linger) {
        arm(Phase::Lingering);
        m_pending.clear();
        // The answer may already be on its way; the rest is up to the written-bytes signal.
        QMetaObject::invokeMethod(this, &HttpServerConnection::onWritten, Qt::QueuedConnection);
        linger();
        return;
    }
    if (after == After::close) {
        arm(Phase::Closing);
        m_socket->disconnectFromHost();
        return;
    }
    m_parser.nextMessage();
    m_continueSent = false;
    arm(Phase::Idle);
    // Bytes of the next request may already wait in the buffers; readyRead will not repeat
    // for them. Anything later comes with a readyRead of its own.
    if (!m_pending.isEmpty() || m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpServerConnection::processInput, Qt::QueuedConnection);
}

void HttpServerConnection::failAndClose(int status, const QString& text)
{
    respond(HttpResponse::plainText(status, text), true, After::linger);
}

void HttpServerConnection::onWritten()
{
    if (m_phase != Phase::Lingering || m_sendingShut || m_finished)
        return;
    if (m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0)
        return;
    // The answer is in the kernel: end our direction only. Closing now, with the peer's bytes
    // unread, would send a reset that can destroy the answer before the peer reads it.
    m_sendingShut = true;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

void HttpServerConnection::linger()
{
    if (m_finished)
        return;
    while (m_socket->bytesAvailable() > 0) {
        m_lingered += m_socket->read(64 * 1024).size();
        if (m_lingered > m_limits.lingerBytes)
            return abort();
    }
}

void HttpServerConnection::arm(Phase phase)
{
    m_phase = phase;
    switch (phase) {
    case Phase::Handshake: m_timer.start(m_limits.handshake); break;
    case Phase::Head: m_timer.start(m_limits.head); break;
    case Phase::Body: m_timer.start(m_limits.body); break;
    case Phase::Idle: m_timer.start(m_limits.idle); break;
    // A peer that does not take its answer is not waited for longer than an idle one.
    case Phase::Closing: m_timer.start(m_limits.idle); break;
    case Phase::Lingering: m_timer.start(m_limits.linger); break;
    case Phase::Handling: m_timer.stop(); break;
    }
}

void HttpServerConnection::onTimeout()
{
    qCDebug(lcServer) << "Connection from" << m_peerAddress.toString() << "timed out in phase" << int(m_phase);
    abort();
}

void HttpServerConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_firstBytes.reset();
    if (!m_socket) {
        ::close(m_descriptor);
        m_descriptor = -1;
    } else if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->abort();
    }
    if (m_server)
        m_server->connectionClosed(this);
    deleteLater();
}

} // namespace couchwave
