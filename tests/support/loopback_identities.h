#pragma once

#include "core/tls_identity.h"

#include <QHostAddress>
#include <QTcpServer>

#include <deque>

namespace couchwave::test {

// Identities made once per test program: key generation is slow.
inline const StoredSecurityContext& deviceIdentity(int n)
{
    static std::deque<StoredSecurityContext> made;
    while (int(made.size()) <= n)
        made.push_back(generateSecurityContext(QStringLiteral("Couchwave")));
    return made[std::size_t(n)];
}

// A TCP port that nothing on this machine listened on a moment ago.
inline int freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

} // namespace couchwave::test
