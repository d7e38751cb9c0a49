#pragma once

#include "core/clock.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QString>

namespace couchwave {

// "host:port" with the host in lower case, the key of every per-peer table.
QString endpointKey(const QString& host, int port);

// The fingerprints seen and expected per endpoint. What discovery expects for an endpoint
// holds for 120 s; while anything is expected there, its probes accept only those
// certificates. Requests with a pin of their own go by that pin alone.
class FingerprintRegistry
{
public:
    static constexpr qint64 kExpectationMs = 120'000;
    // Past this many endpoints the table of seen fingerprints starts over.
    static constexpr int kObservedLimit = 255;

    explicit FingerprintRegistry(const Clock& clock);

    void expect(const QString& fingerprint, const QString& host, int port);
    void observe(const QString& fingerprint, const QString& host, int port);
    bool accepts(const QString& fingerprint, const QString& host, int port);
    void purgeExpired();

    // The fingerprints currently expected for the endpoint (lower case); empty means any.
    // A discovery probe without a pin of its own takes its pins from here when it starts.
    QSet<QString> expectedFor(const QString& host, int port);

    // What the peer at that endpoint presented last, or empty.
    QString observed(const QString& host, int port) const;
    int observedCount() const { return int(m_observed.size()); }

private:
    struct Expectation
    {
        QString fingerprint;
        qint64 expiresAtMs = 0;
    };

    void dropExpired(const QString& key);

    const Clock& m_clock;
    QHash<QString, QString> m_observed;
    // Endpoint -> what it is expected to present. Nearly always one fingerprint, so a short
    // list: a hash for each endpoint would cost every nearby device over a kilobyte.
    QHash<QString, QList<Expectation>> m_expected;
};

} // namespace couchwave
