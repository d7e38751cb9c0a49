#pragma once

#include "net/http_message_parser.h"
#include "net/tls_credentials.h"

#include <QCoroAbstractSocket>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace couchwave::test {

// What a raw exchange with the server gave: the parsed answer, or nothing when the
// connection ended first.
struct RawAnswer
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    bool closedByServer = false;

    std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return std::nullopt;
    }
};

// A TLS connection that sends bytes exactly as given, for requests an API client would never
// make (oversized heads, invalid bodies, declared lengths without the body).
class RawTlsConnection
{
public:
    // Presents `identity` as its client certificate when one is given.
    QCoro::Task<bool> open(quint16 port, const QHostAddress& from = QHostAddress::LocalHost,
        std::optional<TlsCredentials> identity = std::nullopt)
    {
        m_socket = std::make_unique<QSslSocket>();
        m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        if (identity) {
            m_socket->setLocalCertificate(identity->certificate);
            m_socket->setPrivateKey(identity->privateKey);
        }
        m_socket->bind(from);
        m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        const auto done = co_await qCoro(m_socket.get(), &QSslSocket::encrypted, std::chrono::seconds(5));
        co_return done.has_value();
    }

    // A TCP connection that never starts TLS.
    QCoro::Task<bool> openWithoutTls(quint16 port)
    {
        m_socket = std::make_unique<QSslSocket>();
        m_socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        co_return co_await qCoro(m_socket.get()).waitForConnected(5'000);
    }

    QSslSocket* socket() const { return m_socket.get(); }

    // Writes the bytes and reads one answer (head only for HEAD requests).
    QCoro::Task<RawAnswer> exchange(const QByteArray& bytes, bool head = false)
    {
        m_socket->write(bytes);
        auto reading = readAnswer(head);
        co_return co_await reading;
    }

    QCoro::Task<RawAnswer> readAnswer(bool head = false)
    {
        HttpMessageParser parser(HTTP_RESPONSE, {64 * 1024, 100, 16 * 1024 * 1024});
        parser.setSkipBody(head);
        RawAnswer answer;
        for (int round = 0; round < 200; ++round) {
            while (m_pending.size() > 0 && !parser.messageComplete()) {
                const qint64 used = parser.feed(m_pending.constData(), m_pending.size());
                m_pending.remove(0, used);
                if (used == 0 || parser.error() != HttpMessageParser::Error::None)
                    break;
            }
            if (parser.messageComplete())
                break;
            if (m_socket->bytesAvailable() > 0) {
                m_pending += m_socket->readAll();
                continue;
            }
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                answer.closedByServer = true;
                break;
            }
            co_await qCoro(m_socket.get()).waitForReadyRead(50);
        }
        if (parser.messageComplete()) {
            answer.status = parser.status();
            answer.headers = parser.headers();
            answer.body = parser.body();
        }
        co_return answer;
    }

    // Waits until the server closes the connection; false when it stays open that long.
    QCoro::Task<bool> waitClosed(std::chrono::milliseconds limit)
    {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            co_return true;
        const auto closed = co_await qCoro(m_socket.get(), &QSslSocket::disconnected, limit);
        co_return closed.has_value() || m_socket->state() == QAbstractSocket::UnconnectedState;
    }

private:
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_pending;
};

// A client that writes the whole request, body and all, before it reads a byte of the
// answer, on blocking sockets in a thread of its own (as simple HTTP clients do). Gives the
// status of the answer (0 when none could be read) and whether all of the request went out
// without the connection being reset.
struct WriteThenReadResult
{
    int status = 0;
    bool sentAll = false;
};

// A blocking TCP connection to `port` on loopback whose reads and writes give up after 10 s,
// for raw OpenSSL clients; -1 when it cannot be made.
inline int connectToLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline WriteThenReadResult writeAllThenRead(quint16 port, const QByteArray& request)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    const int fd = connectToLoopback(port);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    QByteArray answer;
    qsizetype sent = 0;
    if (fd >= 0 && SSL_connect(ssl) == 1) {
        while (sent < request.size()) {
            const int wrote = SSL_write(ssl, request.constData() + sent, int(std::min<qsizetype>(request.size() - sent, 64 * 1024)));
            if (wrote <= 0)
                break;
            sent += wrote;
        }
        char chunk[4096];
        int got = 0;
        while (!answer.contains("\r\n\r\n") && (got = SSL_read(ssl, chunk, sizeof(chunk))) > 0)
            answer.append(chunk, got);
    }
    SSL_free(ssl);
    if (fd >= 0)
        ::close(fd);
    SSL_CTX_free(context);
    return {answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0, sent == request.size()};
}

// Accepts TCP connections and never answers: a peer whose handshake never completes.
class SilentTcpServer
{
public:
    quint16 listen()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                m_held.push_back(socket);
        });
        return m_server.serverPort();
    }

private:
    QTcpServer m_server;
    std::vector<QTcpSocket*> m_held;
};

} // namespace couchwave::test
