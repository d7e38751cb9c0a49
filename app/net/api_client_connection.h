#pragma once

#include "core/one_shot.h"
#include "net/fingerprint_registry.h"
#include "net/http_message_parser.h"
#include "net/request_error.h"

#include <QObject>
#include <QSet>
#include <QSslSocket>
#include <QTimer>

#include <chrono>
#include <memory>

namespace couchwave {

// The end of one step of a client connection: the answer (for an exchange), or nothing
// (for opening), or the error.
struct ConnectionOutcome
{
    std::optional<ApiResponse> response;
    std::optional<RequestError> error;
    bool reusable = false;
};

// One TLS connection of the API client to one peer. Its certificate is decided once, when it
// opens, against the pin it was made for; it only ever serves requests with that same pin.
class ApiClientConnection : public QObject
{
    Q_OBJECT
public:
    using Limit = std::optional<std::chrono::milliseconds>;

    ApiClientConnection(const QSslConfiguration& tls, QString host, quint16 port, QSet<QString> pins,
                        std::shared_ptr<FingerprintRegistry> registry, QObject* parent);
    ~ApiClientConnection() override;

    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool isUsable() const;

    // Connects and handshakes within the limit.
    OneShot<ConnectionOutcome> open(Limit limit);
    // Sends one request and reads its answer, each within its own limit.
    OneShot<ConnectionOutcome> exchange(const QByteArray& request, bool head, Limit sendLimit, Limit receiveLimit);

    void close();

Q_SIGNALS:
    // The peer closed the connection while it was idle.
    void lost();

private:
    enum class Phase { Fresh, Connecting, Sending, Receiving, Idle, Closed };

    void onSslErrors(const QList<QSslError>& errors);
    void onEncrypted();
    void onBytesWritten();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onTimeout();
    bool decideCertificate();
    void arm(Limit limit);
    void complete(ConnectionOutcome outcome);
    void fail(RequestError::Kind kind, const QString& description);
    void abortSoon();

    QSslSocket m_socket;
    QString m_host;
    quint16 m_port;
    QSet<QString> m_pins;
    std::shared_ptr<FingerprintRegistry> m_registry;
    HttpMessageParser m_parser;
    QTimer m_timer;
    Phase m_phase = Phase::Fresh;
    Limit m_receiveLimit;
    bool m_writing = false;
    std::optional<bool> m_certificateAccepted;
    QString m_peerFingerprint;
    OneShot<ConnectionOutcome> m_current;
};

} // namespace couchwave
