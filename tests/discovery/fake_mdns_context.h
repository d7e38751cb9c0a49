/*
 * Stands in for MdnsContext so the mDNS verifier can be tested without a network. Each
 * connectEndpoint attempt is logged, and the answer comes from answers keyed by IP address alone.
 * deviceByFingerprint matches listed ignoring case, and sightings and losses are kept as plain
 * strings for tests to compare.
 */
#pragma once

#include "discovery/mdns_verifier.h"

#include <QHash>
#include <QStringList>

namespace couchwave::test {

// This device's identity and addresses as given, a registry that lists one device at most,
// and a handshake that answers from a table; every call is recorded.
class FakeMdnsContext final : public MdnsContext
{
public:
    FakeMdnsContext(QString ownFingerprint, QString name, QStringList localIps)
        : own(std::move(ownFingerprint))
        , name(std::move(name))
        , locals(std::move(localIps))
    {
    }

    bool discoverable() const override { return true; }
    QString ownFingerprint() const override { return own; }
    QString deviceName() const override { return name; }
    QStringList localIps() const override { return locals; }
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port, std::optional<QString> expected) override
    {
        attempts.append(ip + u':' + QString::number(port) + u' ' + expected.value_or(QStringLiteral("none")));
        // Looks up by address only, so any port at an answering address gets the same device.
        if (answers.contains(ip))
            co_return answers.value(ip);
        co_return std::nullopt;
    }
    std::optional<Device> deviceByFingerprint(const std::optional<QString>& fp) const override
    {
        // A missing fingerprint matches nothing.
        if (listed && fp && listed->fingerprint.compare(*fp, Qt::CaseInsensitive) == 0)
            return listed;
        return std::nullopt;
    }
    void markMdnsSighting(const QString& fp) override { sightings.append(fp); }
    void onMdnsLost(const QString& fp, const QString& ip, int port) override
    {
        // Recorded as "fingerprint ip:port".
        losses.append(fp + u' ' + ip + u':' + QString::number(port));
    }

    QString own;
    QString name;
    QStringList locals;
    // Device returned by connectEndpoint for each address; addresses not in the table get no
    // device.
    QHash<QString, Device> answers;
    // The single device the fake registry lists, or none.
    std::optional<Device> listed;
    QStringList attempts;
    QStringList sightings;
    QStringList losses;
};

} // namespace couchwave::test
