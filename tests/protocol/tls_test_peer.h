#pragma once

#include "net/http_message_parser.h"

#include <QCoroAbstractSocket>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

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
    QCoro::Task<bool> open(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        m_socket = std::make_unique<QSslSocket>();
        m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket->bind(from);
        m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        const auto done = co_await qCoro(m_socket.get(), &QSslSocket::encrypted, std::chrono::seconds(5));
        co_return done.has_value();
    }

    QSslSocket* socket() const { return m_socket.get(); }

    // Writes the bytes and reads one answer (head only for HEAD requests).
    QCoro::Task<RawAnswer> exchange(const QByteArray& bytes, bool head = false)
    {
        m_socket->write(bytes);
        co_return co_await readAnswer(head);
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
