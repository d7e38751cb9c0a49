#include "net/fingerprint_registry.h"

namespace couchwave {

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
    purgeExpired();
    m_expected[endpointKey(host, port)][fingerprint.toLower()] = m_clock.monotonicMs() + kExpectationMs;
}

void FingerprintRegistry::observe(const QString& fingerprint, const QString& host, int port)
{
    if (m_observed.size() > kObservedLimit)
        m_observed.clear();
    m_observed[endpointKey(host, port)] = fingerprint.toLower();
}

bool FingerprintRegistry::accepts(const QString& fingerprint, const QString& host, int port)
{
    const QString key = endpointKey(host, port);
    if (!m_expected.contains(key))
        return true;
    dropExpired(key);
    const auto it = m_expected.constFind(key);
    return it == m_expected.cend() || it->contains(fingerprint.toLower());
}

void FingerprintRegistry::purgeExpired()
{
    const qint64 now = m_clock.monotonicMs();
    for (auto outer = m_expected.begin(); outer != m_expected.end();) {
        for (auto inner = outer->begin(); inner != outer->end();)
            inner = inner.value() < now ? outer->erase(inner) : std::next(inner);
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
    const auto keys = it->keys();
    return QSet<QString>(keys.begin(), keys.end());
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
    for (auto inner = it->begin(); inner != it->end();)
        inner = inner.value() < now ? it->erase(inner) : std::next(inner);
    if (it->isEmpty())
        m_expected.erase(it);
}

} // namespace couchwave
