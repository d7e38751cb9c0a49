/*
 * Stands in for NearbyRegistry so mDNS discovery can be tested against it. Discovery is always
 * enabled and never scanning. The device name goes in through a SettingsState and the local
 * addresses through a NetworkState, both held as GivenState. connectEndpoint answers from a table
 * keyed by address and records each attempt, announcer and exit calls always come back empty or
 * false, and sightings and losses are collected as strings for assertions.
 */
#pragma once

#include "core/settings_state.h"
#include "discovery/nearby_registry.h"

#include "support/given_state.h"

#include <QHash>
#include <QStringList>

namespace couchwave::test {

// This device's identity and addresses as given, a registry that lists one device at most,
// and a handshake that answers from a table; every call is recorded.
class FakeMdnsRegistry final : public NearbyRegistry
{
public:
    FakeMdnsRegistry(QString ownFingerprint, QString name, QStringList localIps)
        : own(std::move(ownFingerprint))
        , settings(settingsNamed(name))
        , network(NetworkState{std::move(localIps), true})
    {
    }

    bool isDiscoveryEnabled() const override { return true; }
    bool isScanning() const override { return false; }
    void setScanning(bool) override {}
    QCoro::Task<std::optional<Device>> connectEndpoint(QString ip, int port, std::optional<QString> expected,
        bool) override
    {
        // Recorded as "ip:port expected", with "none" when no fingerprint is expected.
        attempts.append(ip + u':' + QString::number(port) + u' ' + expected.value_or(QStringLiteral("none")));
        if (answers.contains(ip))
            co_return answers.value(ip);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString, int, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> onExitAnnounce(QString, QString) override { co_return false; }
    std::optional<Device> deviceByFingerprint(const std::optional<QString>& fp) const override
    {
        // Matches the one listed device ignoring case; a missing fingerprint matches nothing.
        if (listed && fp && listed->fingerprint.compare(*fp, Qt::CaseInsensitive) == 0)
            return listed;
        return std::nullopt;
    }
    // The source of the sighting is dropped; only the fingerprint is kept.
    void markSighting(const QString& fp, PresenceSource) override { sightings.append(fp); }
    void onMdnsLost(const QString& fp, const QString& ip, int port) override
    {
        losses.append(fp + u' ' + ip + u':' + QString::number(port));
    }

    QString own;
    GivenState<SettingsState> settings;
    GivenState<NetworkState> network;
    QHash<QString, Device> answers;
    std::optional<Device> listed;
    QStringList attempts;
    QStringList sightings;
    QStringList losses;

private:
    static SettingsState settingsNamed(const QString& name)
    {
        SettingsState state;
        state.deviceName = name;
        return state;
    }
};

} // namespace couchwave::test
