#pragma once

#include "core/tls_identity.h"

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

} // namespace couchwave::test
