/*
 * Tests how NearbyDevicesNotifier keeps its list of devices and their health. The cases cover
 * insertion order, replacement and moves by address, exit removal checked by fingerprint, pruning
 * of long-unseen devices, and pruning of health kept only from sightings. All timing comes from
 * the fixture's FakeClock, and effects are read from the list, the health records and the log
 * lines.
 */
#include "nearby_devices_fixture.h"

#include <QSignalSpy>

namespace couchwave {
namespace {

using test::device;
using test::ips;
using test::NearbyDevices;
using test::runTask;

TEST_F(NearbyDevices, KeepsInsertionOrderAndReplacesInPlace)
{
    // The list keeps the order of first insertion and is not sorted by address.
    registry.upsertDevice(device(9));
    registry.upsertDevice(device(3));
    registry.upsertDevice(device(5));
    EXPECT_EQ(ips(registry.orderedDevices()), (QStringList{"10.0.0.9", "10.0.0.3", "10.0.0.5"}));

    // Another fingerprint at a listed address takes the entry's place, without a removal line.
    Device other = device(77);
    other.ip = QStringLiteral("10.0.0.3");
    // The new fingerprint takes index 1, the slot of the device it replaces.
    registry.upsertDevice(other);
    EXPECT_EQ(ips(registry.orderedDevices()), (QStringList{"10.0.0.9", "10.0.0.3", "10.0.0.5"}));
    EXPECT_EQ(registry.orderedDevices()[1].fingerprint, other.fingerprint);
    EXPECT_EQ(logLines().last(), QStringLiteral("[TCP] Discovered Device 77, 10.0.0.3"));
}

TEST_F(NearbyDevices, IdenticalUpsertRenewsHealthButPublishesNothing)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    clock.advance(200'000);
    registry.markSighting(d.fingerprint, PresenceSource::udp);
    heartbeat(); // no answer: a sighted device stays after its first failure
    ASSERT_EQ(registry.health(d.fingerprint)->failures, 1);
    const qsizetype lines = log.state().size();

    // The spy is attached only after the failure, so it counts nothing but the repeated upsert.
    // That upsert must publish nothing, yet still reset failures and stamp lastSuccess and
    // lastCheck with the current time.
    QSignalSpy published(&registry, &NotifierBase::stateChanged);
    clock.advance(1'000);
    registry.upsertDevice(d);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(log.state().size(), lines);
    const DeviceHealth h = *registry.health(d.fingerprint);
    EXPECT_EQ(h.failures, 0);
    EXPECT_EQ(h.lastSuccess, clock.monotonicMs());
    EXPECT_EQ(h.lastCheck, clock.monotonicMs());
}

TEST_F(NearbyDevices, DeviceAnsweringFromNewAddressIsMoved)
{
    registry.upsertDevice(device(1));
    registry.upsertDevice(device(2));
    Device moved = device(1);
    moved.ip = QStringLiteral("10.0.0.40");
    registry.upsertDevice(moved);
    // The moved device leaves its old slot and goes to the end of the list.
    EXPECT_EQ(ips(registry.orderedDevices()), (QStringList{"10.0.0.2", "10.0.0.40"}));
    EXPECT_EQ(logLines().last(), QStringLiteral("[TCP] Updated Device 1, 10.0.0.1 => 10.0.0.40"));
}

TEST_F(NearbyDevices, ExitWithMismatchedFingerprintKeepsDevice)
{
    const Device d = device(1);
    registry.upsertDevice(d);
    // A fingerprint that does not match returns false and logs. The upper-cased real fingerprint
    // matches, so the comparison ignores case.
    EXPECT_FALSE(registry.removeDevice(d.ip, QStringLiteral("0123")));
    EXPECT_EQ(logLines().last(), QStringLiteral("[UDP] Ignored exit announcement from 10.0.0.1 with mismatched fingerprint"));
    EXPECT_TRUE(registry.removeDevice(d.ip, d.fingerprint.toUpper()));
    EXPECT_TRUE(registry.orderedDevices().isEmpty());
}

TEST_F(NearbyDevices, PruneDropsLongUnseenDevicesWithoutProbing)
{
    registry.upsertDevice(device(1));
    registry.upsertDevice(device(2));
    clock.advance(300'000);
    // This renews device 2 at 300 000 ms. Device 1 keeps its success at 0.
    registry.upsertDevice(device(2));
    clock.advance(300'001); // device 1: 600.001 s without success or sighting
    registry.prune();
    EXPECT_EQ(ips(registry.orderedDevices()), QStringList{"10.0.0.2"});
    EXPECT_FALSE(registry.health(device(1).fingerprint).has_value());
    // Pruning decides from stored times alone and sends no probe.
    EXPECT_TRUE(prober.infoCalls.isEmpty());
}

TEST_F(NearbyDevices, HealthOfUnlistedDevicesIsPrunedFromSightings)
{
    const QString stranger = device(50).fingerprint;
    // The stranger is sighted but never listed. Its health disappears when a later sighting, 301
    // 000 ms on, is marked.
    registry.markSighting(stranger, PresenceSource::udp);
    clock.advance(301'000);
    registry.markSighting(device(51).fingerprint, PresenceSource::udp);
    EXPECT_FALSE(registry.health(stranger).has_value());
    EXPECT_TRUE(registry.health(device(51).fingerprint).has_value());
}

} // namespace
} // namespace couchwave
