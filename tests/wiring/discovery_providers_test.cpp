/*
 * Runs discovery through the real provider container with the real settings, server, multicast and
 * mDNS. Only the nearby-device registry and its scans are replaced, built over a FakeProber and a
 * fake clock. The tests call restartOnce with multicast scanning on and off, and scanNow and
 * quickScan while the server is stopped. They read the prober's info calls to see which listed
 * devices were rechecked.
 */
#include "wiring/app_providers.h"

#include "core/network_log_notifier.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/mdns_service.h"
#include "discovery/multicast_service.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_scans.h"

#include "i18n/translation_settings.h"
#include "support/fake_clock.h"
#include "support/fake_prober.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// A fixed listed device; its fingerprint is "ab" twice twenty times, 40 characters.
Device den()
{
    Device d;
    d.ip = QStringLiteral("10.0.0.2");
    d.port = 41286;
    d.fingerprint = QStringLiteral("ab").repeated(20);
    d.alias = QStringLiteral("Den");
    return d;
}

// The real container with the real settings, server, multicast and mDNS services; only the
// registry's probes are answered from a table.
class DiscoveryOverContainer : public testing::Test
{
protected:
    DiscoveryOverContainer()
    {
        // Probes answer at once, and a hello gets no answer.
        prober.delay = std::chrono::milliseconds(0);
        prober.answersHello = false;
        auto registry = std::make_unique<NearbyDevicesNotifier>(prober, log, nullptr, [] { return false; }, clock);
        // The raw pointer is kept before the unique_ptr moves into the overrides; the object
        // itself stays where it is, owned by the container.
        m_registry = registry.get();
        std::vector<ProviderOverride> overrides;
        auto translations = std::make_unique<TranslationSettings>();
        overrides.emplace_back(overrideWithValue(persistenceProvider, runTask(loadPersistence(*translations))));
        overrides.emplace_back(nearbyDevicesProvider, std::move(registry));
        // Reads through m_registry because `registry` was moved from on the line before.
        overrides.emplace_back(nearbyScansProvider, std::make_unique<NearbyScans>(*m_registry, clock));
        giveTranslations(overrides, std::move(translations));
        container = std::make_unique<StateContainer>(std::move(overrides));
    }

    // Declared first, so the temporary config home is in place before the constructor body loads
    // persistence.
    test::TempConfigHome home;
    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    test::FakeProber prober;
    NearbyDevicesNotifier* m_registry = nullptr;
    // Declared last, so it is destroyed first, while the prober, log and clock its registry was
    // given still exist.
    std::unique_ptr<StateContainer> container;
};

TEST_F(DiscoveryOverContainer, RestartWithMulticastOffStopsTheListenerAndRechecksTheListedDevices)
{
    m_registry->upsertDevice(den());
    // The table entry lets the recheck's info call for den get an answer.
    prober.answering.insert(den().ip, den());
    runTask(container->read(settingsProvider).setMulticastScan(false));
    runTask(container->read(discoveryCoordinatorProvider).restartOnce());
    EXPECT_FALSE(container->read(multicastServiceProvider).isListening());
    // With multicast off, restart rechecks every listed device itself: one info call, for den's
    // address.
    EXPECT_EQ(prober.infoCalls, QStringList{den().ip});
    // The server does not run: mDNS stays off although its setting is on.
    EXPECT_FALSE(container->read(mdnsServiceProvider).isAdvertising());
    EXPECT_FALSE(container->read(mdnsServiceProvider).isBrowsing());
}

TEST_F(DiscoveryOverContainer, RestartWithMulticastOnStartsTheListenerAndLeavesTheRecheckToTheServer)
{
    m_registry->upsertDevice(den());
    runTask(container->read(discoveryCoordinatorProvider).restartOnce());
    EXPECT_TRUE(container->read(multicastServiceProvider).isListening());
    // With multicast on, restart leaves the recheck alone, so no info call is made.
    EXPECT_TRUE(prober.infoCalls.isEmpty());

    runTask(container->read(settingsProvider).setMulticastScan(false));
    runTask(container->read(discoveryCoordinatorProvider).restartOnce());
    EXPECT_FALSE(container->read(multicastServiceProvider).isListening());
}

TEST_F(DiscoveryOverContainer, ScansDoNothingWhileTheServerIsStopped)
{
    m_registry->upsertDevice(den());
    runTask(container->read(discoveryCoordinatorProvider).scanNow());
    runTask(container->read(discoveryCoordinatorProvider).quickScan());
    EXPECT_TRUE(prober.infoCalls.isEmpty());
    // Neither scan marks the registry as scanning while the server is stopped.
    EXPECT_FALSE(m_registry->state().scanningNow);
}

} // namespace
} // namespace couchwave
