#include "net/http_server_connection.h"

#include "core/detached_task.h"
#include "core/logging.h"
#include "net/server_log.h"

namespace couchwave {

namespace {

HttpMessageParser::Limits parserLimits(const HttpServerLimits& limits)
{
    return {limits.maxHeadBytes, limits.maxHeaders, kRequestBodyLimit};
}

// Splits a request target into its decoded path and its query as sent. Only origin-form
// targets ("/path?query") are served.
std::optional<std::pair<QString, QByteArray>> splitTarget(const QByteArray& target)
{
    if (!target.startsWith('/'))
        return std::nullopt;
    const qsizetype mark = target.indexOf('?');
    const QByteArrayView rawPath = mark < 0 ? QByteArrayView(target) : QByteArrayView(target).first(mark);
    return std::pair{percentDecodedText(rawPath), mark < 0 ? QByteArray() : target.sliced(mark + 1)};
}

} // namespace

HttpServerConnection::HttpServerConnection(int descriptor, const QHostAddress& peerAddress, quint16 peerPort,
                                           std::shared_ptr<const ServerTlsContext> tls,
                                           std::shared_ptr<const HttpRouter> router, const HttpServerLimits& limits,
                                           HttpServer* server)
    : QObject(server)
    , m_stream(descriptor, std::move(tls), limits.readBufferBytes)
    , m_router(std::move(router))
    , m_limits(limits)
    , m_server(server)
    , m_peerAddress(peerAddress)
    , m_peerPort(peerPort)
    , m_parser(HTTP_REQUEST, parserLimits(limits))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpServerConnection::onTimeout);
    connect(&m_stream, &TlsStream::encrypted, this, &HttpServerConnection::onEncrypted);
    connect(&m_stream, &TlsStream::readyRead, this, &HttpServerConnection::onReadyRead);
    connect(&m_stream, &TlsStream::closed, this, &HttpServerConnection::onClosed);
    m_since = server->nextTick();
    arm(Phase::Handshake);
}

HttpServerConnection::~HttpServerConnection()
{
    if (m_handling)
        m_handling->markClosed();
    if (!m_finished && m_server)
        m_server->connectionClosed(this);
}

HttpServerConnection::Standing HttpServerConnection::standing() const
{
    switch (m_phase) {
    case Phase::Handshake: return m_stream.hasBegun() ? Standing::beforeHead : Standing::silent;
    case Phase::Head: return Standing::beforeHead;
    // Bytes of a next request that wait to be read are a request in flight.
    case Phase::Idle: return m_pending.isEmpty() && m_stream.bytesAvailable() == 0 ? Standing::idle : Standing::busy;
    case Phase::Body:
    case Phase::Handling:
    case Phase::Closing:
    case Phase::Lingering: return Standing::busy;
    }
    return Standing::busy;
}

void HttpServerConnection::abort()
{
    m_stream.abort();
    finish();
}

void HttpServerConnection::onEncrypted()
{
    m_peerFingerprint = m_stream.peerFingerprint();
    arm(Phase::Head);
    processInput();
}

void HttpServerConnection::onClosed()
{
    if (!m_stream.errorString().isEmpty())
        qCDebug(lcServer) << "Connection from" << m_peerAddress.toString() << "failed:" << m_stream.errorString();
    finish();
}

void HttpServerConnection::onReadyRead()
{
    if (m_phase == Phase::Lingering)
        return linger();
    if (m_phase == Phase::Handling)
        return closeIfWatchedPeerSends();
    if (m_phase == Phase::Closing)
        return;
    processInput();
}

void HttpServerConnection::closeIfWatchedPeerSends()
{
    if (m_finished || m_phase != Phase::Handling || !m_handling || !m_handling->isWatched())
        return;
    if (m_pending.isEmpty() && m_stream.bytesAvailable() <= 0)
        return;
    // Reading stops once the buffer is full: its hang-up would never be seen.
    qCDebug(lcServer) << "Closed connection from" << m_peerAddress.toString() << ": it sent more while its request waits";
    abort();
}

void HttpServerConnection::processInput()
{
    if (m_finished || !m_stream.isEncrypted())
        return;
    while (m_phase != Phase::Handling && m_phase != Phase::Closing && m_phase != Phase::Lingering) {
        if (m_pending.isEmpty()) {
            if (m_stream.bytesAvailable() <= 0)
                return;
            m_stream.readAll(m_pending);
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
            if (m_parser.bodyTooLarge())
                return dispatch();
            arm(Phase::Body);
            const auto expect = m_parser.header("expect");
            if (expect && expect->compare("100-continue", Qt::CaseInsensitive) == 0 && !m_continueSent) {
                m_continueSent = true;
                m_stream.write("HTTP/1.1 100 Continue\r\n\r\n");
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
    arm(Phase::Handling);

    HttpRequest request;
    request.method = m_parser.method();
    request.headers = m_parser.headers();
    request.body = {m_parser.bodyTooLarge() ? QByteArray() : m_parser.body(), m_parser.bodyTooLarge()};
    request.peerAddress = m_peerAddress;
    request.peerPort = m_peerPort;
    request.peerFingerprint = m_peerFingerprint;
    auto target = splitTarget(m_parser.target());
    if (!target)
        return failAndClose(400, QStringLiteral("Bad Request"));
    request.path = std::move(target->first);
    request.query = std::move(target->second);

    m_handling = std::make_shared<ConnectionWatch>();
    // Queued: the handler that starts watching goes on undisturbed, and learns on the next pass.
    m_handling->onWatched([self = QPointer(this)] {
        if (self)
            QMetaObject::invokeMethod(self.data(), &HttpServerConnection::closeIfWatchedPeerSends, Qt::QueuedConnection);
    });
    request.connection = m_handling;

    const bool head = request.method == "HEAD";
    // A body left unread cannot be skipped reliably, so such a connection ends after its
    // answer, and lingers while the peer is still sending it.
    const After after = m_parser.bodyTooLarge() ? After::linger : m_parser.keepAlive() ? After::keepAlive : After::close;
    runDetached(runHandler(QPointer(this), m_router, std::move(request), head, after), lcServer(),
        QStringLiteral("A request's handler failed:"));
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
        // Kept (shared, not copied) for the log line of a failure alone.
        const QByteArray method = request.method;
        const QString path = request.path;
        const auto what = [&] { return loggedText(QString::fromLatin1(method) + QLatin1Char(' ') + path); };
        try {
            auto handling = (*match->handler)(std::move(request));
            response = co_await handling;
        } catch (const std::exception& error) {
            qCWarning(lcServer).noquote() << "Request" << what() << "failed:" << error.what();
            response = HttpResponse::plainText(500, QStringLiteral("Internal Server Error"));
        } catch (...) {
            qCWarning(lcServer).noquote() << "Request" << what() << "failed";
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
    if (m_handling)
        std::exchange(m_handling, nullptr)->markAnswered();
    m_stream.write(response.serialize(after == After::keepAlive, withBody));
    if (after == After::linger) {
        // Closing now, with the peer's bytes unread, would send a reset that can destroy the
        // answer before the peer reads it: only our direction ends, and what comes is dropped.
        arm(Phase::Lingering);
        m_pending.clear();
        m_stream.endSending();
        return;
    }
    if (after == After::close) {
        arm(Phase::Closing);
        m_stream.close();
        return;
    }
    m_parser.nextMessage();
    m_continueSent = false;
    arm(Phase::Idle);
    // Bytes of the next request may already wait in the buffers; readyRead will not repeat
    // for them. Anything later comes with a readyRead of its own.
    if (!m_pending.isEmpty() || m_stream.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpServerConnection::processInput, Qt::QueuedConnection);
}

void HttpServerConnection::failAndClose(int status, const QString& text)
{
    respond(HttpResponse::plainText(status, text), true, After::linger);
}

void HttpServerConnection::linger()
{
    if (!m_finished && m_stream.droppedBytes() > m_limits.lingerBytes)
        abort();
}

std::optional<std::chrono::milliseconds> HttpServerConnection::limitOf(Phase phase) const
{
    switch (phase) {
    case Phase::Handshake: return m_limits.handshake;
    case Phase::Head: return m_limits.head;
    case Phase::Body: return m_limits.body;
    case Phase::Idle: return m_limits.idle;
    // A peer that does not take its answer is not waited for longer than an idle one.
    case Phase::Closing: return m_limits.idle;
    case Phase::Lingering: return m_limits.linger;
    case Phase::Handling: return std::nullopt;
    }
    return std::nullopt;
}

void HttpServerConnection::arm(Phase phase)
{
    // A connection idle between requests counts from its last answer; one that begins its
    // next request, from then.
    if (m_server && (phase == Phase::Idle || (phase == Phase::Head && m_phase == Phase::Idle)))
        m_since = m_server->nextTick();
    m_phase = phase;
    const auto limit = limitOf(phase);
    if (!limit) {
        m_deadline = QDeadlineTimer(QDeadlineTimer::Forever);
        return;
    }
    m_deadline = QDeadlineTimer(*limit, Qt::PreciseTimer);
    // The timer stays as it is when it is due before the new deadline: when it fires early it
    // is set again for what is left. So a request costs no timer set-up in the event loop,
    // which three restarts of it did.
    if (!m_timer.isActive() || m_timerDue.deadlineNSecs() > m_deadline.deadlineNSecs())
        runTimerFor(*limit);
}

void HttpServerConnection::runTimerFor(std::chrono::milliseconds interval)
{
    m_timerDue = QDeadlineTimer(interval, Qt::PreciseTimer);
    m_timer.start(interval);
}

void HttpServerConnection::onTimeout()
{
    // While a handler runs no limit applies; the next phase sets the timer again.
    if (m_deadline.isForever())
        return;
    const qint64 left = m_deadline.remainingTime();
    if (left > 0)
        return runTimerFor(std::chrono::milliseconds(left));
    qCDebug(lcServer) << "Connection from" << m_peerAddress.toString() << "timed out in phase" << int(m_phase);
    abort();
}

void HttpServerConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    if (m_handling)
        std::exchange(m_handling, nullptr)->markClosed();
    m_stream.abort();
    if (m_server)
        m_server->connectionClosed(this);
    deleteLater();
}

} // namespace couchwave
