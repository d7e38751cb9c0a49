#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace couchwave::test {

// A peer on loopback that takes connections and then never answers, as a stopped (SIGSTOP)
// process does: the kernel completes each connection, nothing reads from it.
class HungPeer
{
public:
    HungPeer()
    {
        if (m_server.listen(QHostAddress::LocalHost))
            m_server.pauseAccepting();
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    // Wakes up (SIGCONT) as the server on `port`: what the kernel held for it and whatever
    // follows is relayed there, both ways, as long as the caller's side stays open.
    void wakeInto(quint16 port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, port] {
            while (QTcpSocket* caller = m_server.nextPendingConnection())
                relay(caller, port);
        });
        m_server.resumeAccepting();
    }

    // Connections taken since the wake-up, and how many of them have ended on both sides.
    int relayed() const { return m_relayed; }
    int ended() const { return m_ended; }

private:
    void relay(QTcpSocket* caller, quint16 port)
    {
        m_relayed += 1;
        auto* server = new QTcpSocket(caller);
        server->connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(caller, &QTcpSocket::readyRead, server, [caller, server] { server->write(caller->readAll()); });
        QObject::connect(server, &QTcpSocket::connected, server, [caller, server] { server->write(caller->readAll()); });
        QObject::connect(server, &QTcpSocket::readyRead, caller, [caller, server] { caller->write(server->readAll()); });
        QObject::connect(server, &QTcpSocket::disconnected, caller, [caller] { caller->disconnectFromHost(); });
        QObject::connect(caller, &QTcpSocket::disconnected, caller, [this, caller, server] {
            server->disconnectFromHost();
            m_ended += 1;
            caller->deleteLater();
        });
    }

    QTcpServer m_server;
    int m_relayed = 0;
    int m_ended = 0;
};

} // namespace couchwave::test
