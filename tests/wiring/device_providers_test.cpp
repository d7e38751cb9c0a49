/*
 * Builds the application's provider container over a temporary config home, with persistence and
 * device info loaded up front. It checks that the probe client's own registration takes its port
 * from the settings while the server is stopped, and takes the server's alias once it runs. It
 * then checks that a peer's hello gets that answer and puts the peer in the nearby list.
 */
#include "protocol/device_controller.h"

#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "i18n/translation_settings.h"
#include "protocol/server_notifier.h"
#include "support/device_instance.h"
#include "support/fake_clock.h"
#include "support/free_port.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"
#include "wiring/app_providers.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

TEST(DeviceProviders, TheApplicationsServerAnswersAndListsThroughTheContainer)
{
    test::TempConfigHome home;
    std::vector<ProviderOverride> overrides;
    auto translations = std::make_unique<TranslationSettings>();
    overrides.emplace_back(overrideWithValue(persistenceProvider, runTask(loadPersistence(*translations))));
    overrides.emplace_back(overrideWithValue(deviceRawInfoProvider, readDeviceRawInfo()));
    // The translations are handed to the container only after loadPersistence has used them.
    giveTranslations(overrides, std::move(translations));
    StateContainer container(std::move(overrides));

    // Stopped, this device describes itself by its settings.
    const RegisterDto stopped = container.read(probeClientProvider).ownRegisterDto(std::nullopt, {});
    EXPECT_EQ(stopped.port, container.read(settingsProvider).state().port);
    EXPECT_EQ(stopped.deviceType, DeviceType::linux);

    ServerNotifier& server = container.read(serverProvider);
    const int port = test::freeTcpPort();
    ASSERT_TRUE(runTask(server.start(QStringLiteral("Den"), port)));
    EXPECT_EQ(container.read(probeClientProvider).ownRegisterDto(std::nullopt, {}).alias, QStringLiteral("Den"));

    test::FakeClock clock;
    test::DeviceInstance peer(1, QStringLiteral("Peer"), clock);
    // The hello names this container's own certificate hash, so it reaches this server.
    const QString ownFingerprint = container.read(securityContextProvider).state().certificateHash;
    const auto answered = runTask(peer.prober.hello(ownFingerprint, QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->alias, QStringLiteral("Den"));
    EXPECT_EQ(answered->port, port);
    // Answering the hello also lists the peer under its loopback address, with the peer's
    // fingerprint.
    EXPECT_EQ(container.read(nearbyDevicesProvider).state().devices.value(QStringLiteral("127.0.0.1")).fingerprint,
        peer.fingerprint());
    runTask(server.stop());
}

} // namespace
} // namespace couchwave
