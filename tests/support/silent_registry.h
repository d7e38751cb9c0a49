#pragma once

#include "discovery/nearby_registry.h"

namespace couchwave::test {

// A registry that knows no device and whose handshakes prove none: for a test that
// watches only the scanning state and the discovery switch.
class SilentRegistry : public NearbyRegistry
{
public:
    std::optional<Device> deviceByFingerprint(const std::optional<QString>&) const override { return std::nullopt; }
    void markSighting(const QString&, PresenceSource) override {}
    void onMdnsLost(const QString&, const QString&, int) override {}
    QCoro::Task<std::optional<Device>> connectEndpoint(QString, int, std::optional<QString>, bool) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString, int, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> onExitAnnounce(QString, QString) override { co_return false; }
};

} // namespace couchwave::test
