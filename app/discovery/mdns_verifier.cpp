/*
 * Checks resolved mDNS records before any of them is listed as a device. verify drops a call from
 * an old generation, this device's own record, and a record whose "v" attribute is non-empty and
 * does not start with 'Q'. It then claims one pending slot per key, so each record is verified
 * only once at a time. verifyEndpoints reuses a device the registry already lists at a candidate
 * address and the advertised port, or else tries a handshake at each candidate in turn.
 * recordVerified stores the endpoint under the record name and marks a sighting; onServiceLost
 * removes that entry and tells the registry; restart moves to a new generation so every coroutine
 * still running stops at its next check.
 */
#include "discovery/mdns_verifier.h"

#include "core/network_log_notifier.h"
#include "discovery/mdns_record.h"
#include "discovery/nearby_registry.h"

#include <QScopeGuard>

namespace couchwave {

Q_LOGGING_CATEGORY(lcMdns, "Mdns")

namespace {

// A missing key gives nullopt, which callers treat differently from a present but empty value: an
// empty "v" is accepted, and an empty "fp" counts as no fingerprint.
std::optional<QString> attribute(const ResolvedService& service, const char* key)
{
    const auto it = service.attributes.constFind(QString::fromLatin1(key));
    if (it == service.attributes.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

MdnsVerifier::MdnsVerifier(NearbyRegistry& registry, const Notifier<NetworkState>& network, QString ownFingerprint,
    NetworkLogNotifier& networkLog)
    : m_registry(registry)
    , m_network(network)
    , m_ownFingerprint(std::move(ownFingerprint))
    , m_networkLog(networkLog)
{
}

void MdnsVerifier::log(const QString& line)
{
    m_networkLog.addLine(line);
}

void MdnsVerifier::restart()
{
    // Every verification and loss event carries the generation it started under, so after this
    // increment the ones still waiting on a handshake return without changing anything.
    ++m_generation;
    m_endpoints.clear();
    m_pending.clear();
}

std::optional<MdnsEndpoint> MdnsVerifier::endpoint(const QString& name) const
{
    const auto it = m_endpoints.constFind(name);
    if (it == m_endpoints.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> MdnsVerifier::verify(ResolvedService service, quint64 generation)
{
    if (generation != m_generation)
        co_return;
    const std::optional<QString> fp = attribute(service, "fp");
    if (fp && fp->compare(m_ownFingerprint, Qt::CaseInsensitive) == 0)
        co_return;
    const std::optional<QString> version = attribute(service, "v");
    if (version && !version->isEmpty() && !version->startsWith(u'Q'))
        co_return;
    const bool hasFingerprint = fp && !fp->isEmpty();
    // The lower-cased fingerprint is the key, so two records of one device under different names
    // share a single verification. Without a fingerprint the record name is the key. Example:
    // records "A" and "B" both carry fp "AB12"; both map to "ab12", and "B" returns here while "A"
    // is still pending.
    const QString key = hasFingerprint ? fp->toLower() : service.name;
    // Another resolution of the same record is already being verified.
    if (m_pending.contains(key))
        co_return;
    // A fresh token for each verification. After restart clears m_pending, a newer verification
    // may insert its own token under the same key; the guard compares tokens so the older one,
    // when it finishes, leaves the newer entry in place.
    const auto token = std::make_shared<int>(0);
    m_pending.insert(key, token);
    // Released on every way out, a failure among them, and only while the key still holds
    // this verification (a browse restart may have replaced it).
    const std::weak_ptr<int> alive = m_alive;
    const auto release = qScopeGuard([this, alive, key, token] {
        if (!alive.expired() && m_pending.value(key) == token)
            m_pending.remove(key);
    });
    std::optional<QString> expected;
    if (hasFingerprint)
        expected = fp;
    auto verification = verifyEndpoints(service, expected, generation);
    co_await verification;
}

QCoro::Task<void> MdnsVerifier::verifyEndpoints(ResolvedService service, std::optional<QString> fingerprint,
    quint64 generation)
{
    if (generation != m_generation)
        co_return;
    const std::weak_ptr<int> alive = m_alive;
    const std::optional<Device> known = m_registry.deviceByFingerprint(fingerprint);
    std::optional<QString> knownIp;
    if (known)
        knownIp = known->ip;
    // The ranked list decides which address is tried first. The inputs are the record's "ip4"
    // attribute, the resolved addresses, this host's local IPs and the address the registry
    // already knows.
    const QStringList candidates = rankEndpoints(attribute(service, "ip4"), service.addresses,
        m_network.state().localIps, knownIp);
    if (candidates.isEmpty())
        co_return;
    // No handshake is needed when the registry already lists this device at the advertised port on
    // one of the candidates.
    if (known && known->port == service.port && candidates.contains(known->ip)) {
        recordVerified(service, *known, fingerprint, true);
        co_return;
    }
    QStringList tried;
    for (const QString& ip : candidates) {
        // Checked before each handshake, so a restart between candidates stops the loop.
        if (generation != m_generation)
            co_return;
        tried.append(ip + u':' + QString::number(service.port));
        auto handshake = m_registry.connectEndpoint(ip, service.port, fingerprint, false);
        const std::optional<Device> device = co_await handshake;
        // alive is tested first: if the verifier is gone, the short-circuit keeps m_generation
        // from being read.
        if (alive.expired() || generation != m_generation)
            co_return;
        if (device) {
            recordVerified(service, *device, fingerprint, false);
            co_return;
        }
        // After a failed handshake the registry is asked again. If it now lists the fingerprint at
        // this port on a candidate, that entry is used instead of trying the next address.
        if (fingerprint) {
            const std::optional<Device> listed = m_registry.deviceByFingerprint(fingerprint);
            if (listed && listed->port == service.port && candidates.contains(listed->ip)) {
                recordVerified(service, *listed, fingerprint, true);
                co_return;
            }
        }
    }
    log(QStringLiteral("[mDNS] Could not verify any endpoint for ") + service.name + QStringLiteral(" in ")
        + tried.join(u','));
}

void MdnsVerifier::recordVerified(const ResolvedService& service, const Device& device,
    const std::optional<QString>& fingerprint, bool knownEndpoint)
{
    // A mismatch is only logged; the stored endpoint keeps the port the device itself reported.
    if (service.port != device.port)
        log(QStringLiteral("[mDNS] %1 advertised port %2, but reported %3")
                .arg(service.name, QString::number(service.port), QString::number(device.port)));
    // The advertised fingerprint takes priority; the handshake's fingerprint is used only when the
    // record carried none.
    const QString fp = fingerprint.value_or(device.fingerprint);
    m_endpoints.insert(service.name, MdnsEndpoint{device.ip, device.port, fp});
    const QString where = device.ip + u':' + QString::number(device.port);
    log((knownEndpoint ? QStringLiteral("[mDNS] Using known endpoint ") : QStringLiteral("[mDNS] Verified "))
        + service.name + QStringLiteral(" at ") + where);
    m_registry.markSighting(fp, PresenceSource::mdns);
}

void MdnsVerifier::onServiceLost(const QString& name, quint64 generation)
{
    // Only names verified in the current generation are removed; a record that was never verified
    // changes nothing.
    if (generation != m_generation)
        return;
    const auto it = m_endpoints.constFind(name);
    if (it == m_endpoints.constEnd())
        return;
    // Copied before remove, because the iterator does not outlive the removal.
    const MdnsEndpoint lost = *it;
    m_endpoints.remove(name);
    log(QStringLiteral("[mDNS] Lost ") + name + QStringLiteral(" at ") + lost.ip);
    m_registry.onMdnsLost(lost.fingerprint, lost.ip, lost.port);
}

} // namespace couchwave
