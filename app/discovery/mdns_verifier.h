#pragma once

#include "core/device_records.h"
#include "core/notifier.h"

#include <QCoroTask>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcMdns)

class NearbyRegistry;
class NetworkLogNotifier;

// A browsed record once resolved: its name, port, text attributes and the addresses the
// responder resolved it to.
struct ResolvedService
{
    QString name;
    int port = 0;
    QMap<QString, QString> attributes;
    QStringList addresses;
};

struct MdnsEndpoint
{
    QString ip;
    int port = 0;
    QString fingerprint;
};

// Decides which browsed records become devices: each resolved record is tried at its
// candidate addresses, best first, and only a handshake that proves the advertised
// fingerprint lists it. Events of an earlier browse (an older generation) change nothing.
class MdnsVerifier
{
public:
    // A record of `ownFingerprint` is this device's own. All must outlive the verifier.
    MdnsVerifier(NearbyRegistry& registry, const Notifier<NetworkState>& network, QString ownFingerprint,
        NetworkLogNotifier& networkLog);

    // A new browse starts, or the browse stops: forget every endpoint and verification.
    void restart();
    quint64 generation() const { return m_generation; }

    QCoro::Task<void> verify(ResolvedService service, quint64 generation);
    // The record's last instance went away.
    void onServiceLost(const QString& name, quint64 generation);

    std::optional<MdnsEndpoint> endpoint(const QString& name) const;

private:
    QCoro::Task<void> verifyEndpoints(ResolvedService service, std::optional<QString> fingerprint,
        quint64 generation);
    void recordVerified(const ResolvedService& service, const Device& device,
        const std::optional<QString>& fingerprint, bool knownEndpoint);
    void log(const QString& line);

    NearbyRegistry& m_registry;
    const Notifier<NetworkState>& m_network;
    const QString m_ownFingerprint;
    NetworkLogNotifier& m_networkLog;
    quint64 m_generation = 0;
    QHash<QString, MdnsEndpoint> m_endpoints;
    // The verification in flight per key, by a token so a finished one removes only itself.
    QHash<QString, std::shared_ptr<int>> m_pending;
    // Verifications resume after their handshakes; they do nothing once the verifier is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace couchwave
