/*
 * Table test of NearbyPresence::isStale. Each case may record a verified success and an mDNS
 * sighting at given times, then asks whether the listed device is stale at `at`.
 */
#include "discovery/nearby_presence.h"

#include <gtest/gtest.h>

#include <optional>

namespace couchwave {
namespace {

Device listedDevice()
{
    Device d;
    d.ip = QStringLiteral("10.0.0.1");
    d.port = 41286;
    d.fingerprint = QString(40, u'a');
    return d;
}

struct StaleCase
{
    const char* name;
    std::optional<qint64> successAt;
    std::optional<qint64> sightingAt;
    qint64 at;
    bool stale;
};

class PresenceStaleness : public testing::TestWithParam<StaleCase>
{
};

// A device is stale ten minutes after it was last verified, unless a sighting within the
// recent window is later than that.
TEST_P(PresenceStaleness, CountsFromTheLatestSuccessOrRecentSighting)
{
    const Device d = listedDevice();
    NearbyPresence presence;
    if (GetParam().successAt)
        presence.recordSuccess(d, *GetParam().successAt);
    if (GetParam().sightingAt)
        presence.recordSighting(d.fingerprint, PresenceSource::mdns, *GetParam().sightingAt, {{d.ip, d}});
    EXPECT_EQ(presence.isStale(d, GetParam().at), GetParam().stale);
}

// At exactly kStaleMs after a success, the device is not yet stale; one millisecond later it is. A
// success at 0 plus a sighting at 400 000 keeps the device fresh at 700 000. A sighting at 100 000
// is too old by kStaleMs + 1 to count.
INSTANTIATE_TEST_SUITE_P(Presence, PresenceStaleness,
    testing::Values(StaleCase{"NeverSeen", std::nullopt, std::nullopt, 0, true},
        StaleCase{"VerifiedTenMinutesAgo", 0, std::nullopt, NearbyPresence::kStaleMs, false},
        StaleCase{"VerifiedLongerAgo", 0, std::nullopt, NearbyPresence::kStaleMs + 1, true},
        StaleCase{"RecentSightingKeepsIt", 0, 400'000, 700'000, false},
        StaleCase{"SightingTooOldToCount", 0, 100'000, NearbyPresence::kStaleMs + 1, true},
        StaleCase{"OnlySightedRecently", std::nullopt, 1'000, 2'000, false}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace couchwave
