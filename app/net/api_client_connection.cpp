/*
 * Drives one TLS connection through its phases: open connects and handshakes, exchange writes one
 * request and parses its answer, and each step's outcome goes to whoever holds the one-shot
 * m_current, set by complete or fail. One timer is re-armed with each phase's own limit, so a
 * timeout is classified by the phase it fires in. The peer certificate is decided once against the
 * pin set and the decision is cached, so the sslErrors and encrypted paths always agree. After a
 * kept-alive answer the phase returns to Idle for reuse, and a close while idle emits lost instead
 * of completing a step.
 */
#include "net/api_client_connection.h"

#include "core/certificate_fingerprint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>

#include <climits>

namespace couchwave {

namespace {

// Answers larger than this are not ours: the longest is a file listing.
constexpr qint64 kResponseBodyLimit = 16 * 1024 * 1024;

// Falls back to the raw text when the type is not JSON, the body does not parse, or it is neither
// an object nor an array, so a caller always gets a value.
QJsonValue decodeBody(const QByteArray& contentType, const QByteArray& body)
{
    // Matched case-insensitively as a substring, so a type such as "application/problem+json" is
    // parsed as JSON too.
    if (contentType.toLower().contains("json")) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError) {
            if (document.isObject())
                return document.object();
            if (document.isArray())
                return document.array();
        }
    }
    return QString::fromUtf8(body);
}

} // namespace

// The parser caps the body at kResponseBodyLimit; a larger answer surfaces in onReadyRead through
// bodyTooLarge as BadResponse.
ApiClientConnection::ApiClientConnection(const QSslConfiguration& tls, QString host, quint16 port,
                                         QSet<QString> pins, std::shared_ptr<FingerprintRegistry> registry,
                                         QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_pins(std::move(pins))
    , m_registry(std::move(registry))
    , m_parser(HTTP_RESPONSE, {16 * 1024, 64, kResponseBodyLimit})
{
    m_socket.setSslConfiguration(tls);
    // Ignores any application-wide proxy, so the socket connects to exactly this host and port.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ApiClientConnection::onTimeout);
    // A request is one small write right after the handshake's last flight: with Nagle it
    // waits for the peer's delayed ACK of that flight, about 40 ms on every new connection.
    connect(&m_socket, &QSslSocket::connected, this,
            [this] { m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(&m_socket, &QSslSocket::sslErrors, this, &ApiClientConnection::onSslErrors);
    connect(&m_socket, &QSslSocket::encrypted, this, &ApiClientConnection::onEncrypted);
    connect(&m_socket, &QSslSocket::encryptedBytesWritten, this, &ApiClientConnection::onBytesWritten);
    connect(&m_socket, &QSslSocket::readyRead, this, &ApiClientConnection::onReadyRead);
    connect(&m_socket, &QSslSocket::disconnected, this, &ApiClientConnection::onDisconnected);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &ApiClientConnection::onError);
}

// Settles any step still awaited with a Cancelled error, so an awaiter is not left waiting on a
// destroyed connection.
ApiClientConnection::~ApiClientConnection()
{
    m_current.set({std::nullopt, RequestError(RequestError::Kind::Cancelled, QStringLiteral("Request cancelled")), false});
}

// True only between exchanges; a connection whose peer has closed, or that never finished the
// handshake, is not handed a request.
bool ApiClientConnection::isUsable() const
{
    return m_phase == Phase::Idle && m_socket.state() == QAbstractSocket::ConnectedState && m_socket.isEncrypted();
}

OneShot<ConnectionOutcome> ApiClientConnection::open(Limit limit)
{
    // A fresh one-shot for every step, so the outcome of an earlier step is never delivered again.
    m_current = {};
    m_phase = Phase::Connecting;
    arm(limit);
    // The step ends in onEncrypted on an accepted certificate, or through fail from
    // decideCertificate, onError, onDisconnected or onTimeout.
    m_socket.connectToHostEncrypted(m_host, m_port);
    return m_current;
}

OneShot<ConnectionOutcome> ApiClientConnection::exchange(const QByteArray& request, bool head, Limit sendLimit,
                                                         Limit receiveLimit)
{
    m_current = {};
    // fail marks the connection Closed and settles the new one-shot at once, so the caller gets an
    // error rather than a hang.
    if (!isUsable()) {
        fail(RequestError::Kind::ConnectionError, QStringLiteral("Connection closed before the request was sent"));
        return m_current;
    }
    m_parser.nextMessage();
    // A HEAD answer may announce a length without carrying a body; the parser must not wait for
    // it.
    m_parser.setSkipBody(head);
    m_receiveLimit = receiveLimit;
    m_phase = Phase::Sending;
    arm(sendLimit);
    // Signals raised during write are ignored through m_writing; the queued call below re-checks
    // once write has returned, so a request flushed without a later signal still moves on to
    // Receiving.
    m_writing = true;
    m_socket.write(request);
    m_writing = false;
    QMetaObject::invokeMethod(this, &ApiClientConnection::onBytesWritten, Qt::QueuedConnection);
    return m_current;
}

void ApiClientConnection::close()
{
    m_timer.stop();
    m_phase = Phase::Closed;
    m_socket.abort();
}

void ApiClientConnection::onSslErrors(const QList<QSslError>&)
{
    // No authority is trusted, so every certificate arrives here and its fingerprint decides.
    if (decideCertificate())
        m_socket.ignoreSslErrors();
}

// decideCertificate returns the decision already made in onSslErrors, or makes it now; open
// completes only once the certificate is accepted.
void ApiClientConnection::onEncrypted()
{
    if (m_phase != Phase::Connecting)
        return;
    if (!decideCertificate())
        return;
    m_timer.stop();
    m_phase = Phase::Idle;
    complete({std::nullopt, std::nullopt, true});
}

// The decision is cached in m_certificateAccepted, so later calls within the same connection
// return it unchanged.
bool ApiClientConnection::decideCertificate()
{
    if (m_certificateAccepted)
        return *m_certificateAccepted;
    const QSslCertificate certificate = m_socket.peerCertificate();
    const QString fingerprint = certificate.isNull() ? QString() : certificateFingerprint(certificate);
    // Every fingerprint seen is reported to the registry, refused ones included.
    if (!fingerprint.isEmpty())
        m_registry->observe(fingerprint, m_host, m_port);
    m_peerFingerprint = fingerprint;
    // An empty pin set accepts any certificate that has a fingerprint; with pins {A}, a peer
    // presenting B is refused.
    m_certificateAccepted = !fingerprint.isEmpty() && (m_pins.isEmpty() || m_pins.contains(fingerprint));
    if (!*m_certificateAccepted) {
        // Called inside the handshake: the socket must not be torn down under it. Leaving the
        // errors unignored makes the handshake fail by itself.
        m_timer.stop();
        m_phase = Phase::Closed;
        complete({std::nullopt,
                  RequestError(RequestError::Kind::CertificateRefused,
                               QStringLiteral("Certificate of %1 refused: unexpected fingerprint %2")
                                   .arg(endpointKey(m_host, m_port), fingerprint)),
                  false});
        abortSoon();
    }
    return *m_certificateAccepted;
}

void ApiClientConnection::onBytesWritten()
{
    // Only what reached the network counts: the plain-text count drops to zero while the
    // encrypted bytes are still on their way into the socket's buffer.
    if (m_writing || m_phase != Phase::Sending || m_socket.bytesToWrite() > 0 || m_socket.encryptedBytesToWrite() > 0)
        return;
    // The send limit covers only the write; the receive limit starts once the bytes have left.
    m_phase = Phase::Receiving;
    arm(m_receiveLimit);
}

void ApiClientConnection::onReadyRead()
{
    if (m_phase != Phase::Sending && m_phase != Phase::Receiving) {
        // Nothing is asked; bytes now are not ours to read.
        if (m_phase == Phase::Idle)
            m_socket.readAll();
        return;
    }
    // Reads in 64 KiB chunks and feeds each into the parser until one answer is complete.
    while (m_socket.bytesAvailable() > 0) {
        const QByteArray chunk = m_socket.read(64 * 1024);
        qint64 offset = 0;
        while (offset < chunk.size()) {
            const qint64 used = m_parser.feed(chunk.constData() + offset, chunk.size() - offset);
            offset += used;
            if (m_parser.error() != HttpMessageParser::Error::None || m_parser.bodyTooLarge())
                return fail(RequestError::Kind::BadResponse, QStringLiteral("Unreadable answer from %1").arg(endpointKey(m_host, m_port)));
            if (m_parser.messageComplete())
                break;
            // A parser that takes nothing more of this chunk would loop forever here.
            if (used == 0)
                break;
        }
        if (m_parser.messageComplete())
            break;
    }
    if (!m_parser.messageComplete())
        return;
    // A 1xx answer is only an interim one; the real one follows.
    if (m_parser.status() >= 100 && m_parser.status() < 200) {
        m_parser.nextMessage();
        // Recursing parses whatever is still buffered for the final answer.
        return onReadyRead();
    }
    ApiResponse response;
    response.status = m_parser.status();
    response.headers = m_parser.headers();
    response.contentType = m_parser.header("content-type").value_or(QByteArray());
    response.body = m_parser.body();
    response.data = decodeBody(response.contentType, response.body);
    response.peerFingerprint = m_peerFingerprint;
    // An answer that arrived while the request was still Sending leaves the connection closed
    // rather than back in the pool.
    const bool reusable = m_parser.keepAlive() && m_phase == Phase::Receiving;
    m_timer.stop();
    m_phase = reusable ? Phase::Idle : Phase::Closed;
    if (!reusable)
        m_socket.disconnectFromHost();
    complete({std::move(response), std::nullopt, reusable});
}

void ApiClientConnection::onDisconnected()
{
    if (m_phase == Phase::Receiving || m_phase == Phase::Sending) {
        // An answer delimited by the end of the connection ends here.
        m_parser.feedEnd();
        if (m_parser.messageComplete()) {
            // Receiving lets onReadyRead accept the answer completed by the end of the stream.
            m_phase = Phase::Receiving;
            return onReadyRead();
        }
        return fail(RequestError::Kind::ConnectionError,
                    QStringLiteral("Connection to %1 closed before an answer").arg(endpointKey(m_host, m_port)));
    }
    if (m_phase == Phase::Connecting)
        return fail(RequestError::Kind::ConnectionError,
                    QStringLiteral("Connection to %1 closed during the handshake").arg(endpointKey(m_host, m_port)));
    // Nobody waits on an idle connection, so the pool learns of its loss through the signal.
    if (m_phase == Phase::Idle) {
        m_phase = Phase::Closed;
        Q_EMIT lost();
    }
}

void ApiClientConnection::onError(QAbstractSocket::SocketError error)
{
    // With no step waiting, Fresh and Closed ignore the error, and an idle connection is turned
    // into lost.
    if (m_phase == Phase::Closed || m_phase == Phase::Idle || m_phase == Phase::Fresh) {
        if (m_phase == Phase::Idle) {
            m_phase = Phase::Closed;
            Q_EMIT lost();
        }
        return;
    }
    // A peer closing mid-exchange goes through onDisconnected, so an answer delimited by the close
    // still completes.
    if (error == QAbstractSocket::RemoteHostClosedError && m_phase != Phase::Connecting)
        return onDisconnected();
    const bool tls = error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError
        || error == QAbstractSocket::SslInvalidUserDataError;
    fail(tls ? RequestError::Kind::TlsError : RequestError::Kind::ConnectionError,
         QStringLiteral("Connection to %1 failed: %2").arg(endpointKey(m_host, m_port), m_socket.errorString()));
}

void ApiClientConnection::onTimeout()
{
    const QString endpoint = endpointKey(m_host, m_port);
    switch (m_phase) {
    case Phase::Connecting:
        return fail(RequestError::Kind::ConnectTimeout, QStringLiteral("Connecting to %1 timed out").arg(endpoint));
    case Phase::Sending:
        return fail(RequestError::Kind::SendTimeout, QStringLiteral("Sending to %1 timed out").arg(endpoint));
    case Phase::Receiving:
        return fail(RequestError::Kind::ReceiveTimeout, QStringLiteral("Receiving from %1 timed out").arg(endpoint));
    default:
        return;
    }
}

// No limit stops the timer, so a phase without one never times out.
void ApiClientConnection::arm(Limit limit)
{
    if (!limit) {
        m_timer.stop();
        return;
    }
    // A limit beyond the timer's range is as good as none within it.
    m_timer.start(int(std::min<qint64>(limit->count(), INT_MAX)));
}

void ApiClientConnection::complete(ConnectionOutcome outcome)
{
    m_current.set(std::move(outcome));
}

// Once the connection is Closed and its step no longer open, later failures (an error followed by
// a disconnect) are dropped, so a step is settled once.
void ApiClientConnection::fail(RequestError::Kind kind, const QString& description)
{
    if (m_phase == Phase::Closed && !m_current.isOpen())
        return;
    m_timer.stop();
    m_phase = Phase::Closed;
    abortSoon();
    complete({std::nullopt, RequestError(kind, description), false});
}

void ApiClientConnection::abortSoon()
{
    // Failures are often reported from inside the TLS layer, which must not lose its socket
    // while it still runs; the abort waits for the next pass of the event loop.
    QMetaObject::invokeMethod(this, [this] { m_socket.abort(); }, Qt::QueuedConnection);
}

} // namespace couchwave
