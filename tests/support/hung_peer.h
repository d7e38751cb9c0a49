#pragma once

#include <QHostAddress>
#include <QTcpServer>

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

private:
    QTcpServer m_server;
};

} // namespace couchwave::test
