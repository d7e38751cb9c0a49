/*
 * Remembers two things per endpoint, keyed by lower-case "host:port": the fingerprints discovery
 * expects there, each with an expiry on the monotonic clock, and the fingerprint the peer
 * presented last. expect() adds or refreshes an expectation, accepts() and expectedFor() read the
 * expectations and first drop those that have lapsed, and observe() and observed() keep the
 * last-seen table apart from them. Fingerprints are lower-cased on the way in and on comparison,
 * so case never decides a match.
 */
#include "net/fingerprint_registry.h"

#include <algorithm>

namespace couchwave {

// For example "Host.Local" and 8443 give "host.local:8443"; the port is not lower-cased, since it
// is already digits.
QString endpointKey(const QString& host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

FingerprintRegistry::FingerprintRegistry(const Clock& clock)
    : m_clock(clock)
{
}

void FingerprintRegistry::expect(const QString& fingerprint, const QString& host, int port)
{
    // Sweeping every endpoint here, not only this one, keeps endpoints that are never probed again
    // from keeping stale lists.
    purgeExpired();
    const QString wanted = fingerprint.toLower();
    const qint64 expiresAt = m_clock.monotonicMs() + kExpectationMs;
    QList<Expectation>& expected = m_expected[endpointKey(host, port)];
    // Expecting the same fingerprint again only pushes its expiry out to now plus 120 s; it never
    // adds a duplicate entry.
    for (Expectation& expectation : expected) {
        if (expectation.fingerprint == wanted) {
            expectation.expiresAtMs = expiresAt;
            return;
        }
    }
    expected.append({wanted, expiresAt});
}

void FingerprintRegistry::observe(const QString& fingerprint, const QString& host, int port)
{
    // Once the table holds more than kObservedLimit endpoints (256 or more), it is emptied before
    // the new entry goes in.
    if (m_observed.size() > kObservedLimit)
        m_observed.clear();
    m_observed[endpointKey(host, port)] = fingerprint.toLower();
}

bool FingerprintRegistry::accepts(const QString& fingerprint, const QString& host, int port)
{
    const QString key = endpointKey(host, port);
    // With nothing expected for the endpoint, any certificate is accepted.
    if (!m_expected.contains(key))
        return true;
    // Lapsed entries go first; if all had lapsed, the key is erased and the lookup below finds
    // nothing, so the answer is true again.
    dropExpired(key);
    const auto it = m_expected.constFind(key);
    if (it == m_expected.cend())
        return true;
    const QString presented = fingerprint.toLower();
    return std::any_of(it->cbegin(), it->cend(), [&](const Expectation& e) { return e.fingerprint == presented; });
}

void FingerprintRegistry::purgeExpired()
{
    const qint64 now = m_clock.monotonicMs();
    for (auto outer = m_expected.begin(); outer != m_expected.end();) {
        // Only entries strictly older than now go, so an entry that expires exactly now still
        // counts.
        outer->removeIf([now](const Expectation& e) { return e.expiresAtMs < now; });
        outer = outer->isEmpty() ? m_expected.erase(outer) : std::next(outer);
    }
}

QSet<QString> FingerprintRegistry::expectedFor(const QString& host, int port)
{
    const QString key = endpointKey(host, port);
    if (!m_expected.contains(key))
        return {};
    dropExpired(key);
    const auto it = m_expected.constFind(key);
    if (it == m_expected.cend())
        return {};
    QSet<QString> fingerprints;
    for (const Expectation& expectation : *it)
        fingerprints.insert(expectation.fingerprint);
    return fingerprints;
}

QString FingerprintRegistry::observed(const QString& host, int port) const
{
    return m_observed.value(endpointKey(host, port));
}

void FingerprintRegistry::dropExpired(const QString& key)
{
    auto it = m_expected.find(key);
    if (it == m_expected.end())
        return;
    const qint64 now = m_clock.monotonicMs();
    it->removeIf([now](const Expectation& e) { return e.expiresAtMs < now; });
    if (it->isEmpty())
        m_expected.erase(it);
}

} // namespace couchwave
