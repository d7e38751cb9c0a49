/*
 * Wires one instance's core as the application does: providers are overridden with a fresh
 * preferences store in the instance's own temporary folder and a fixed Linux device description.
 * The instance's clock and host channel are used, along with fake URL launcher and pairing
 * screens, all handed to a new `StateContainer`. `start` must run before pairing or serving; it
 * installs a scripted pairing decision, turns mDNS scanning off and starts the server on a free
 * port. The destructor undoes this in reverse.
 */
#include "support/app_instance.h"

#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/command_client.h"
#include "protocol/device_controller.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_notifier.h"
#include "protocol/url_launcher.h"
#include "support/free_port.h"
#include "support/run_task.h"
#include "wiring/app_providers.h"

namespace couchwave::test {

// `fakeHost` is declared before `channel`, so it already exists when the channel falls back to it.
AppInstance::AppInstance(QString name, PlatformChannelHandler* host)
    : alias(std::move(name))
    , channel(host ? host : &fakeHost)
{
    // Raw pointers are kept before ownership moves into the overrides, so the test can still reach
    // the fakes the container owns.
    auto launcher = std::make_unique<FakeUrlLauncher>();
    auto screens = std::make_unique<FakePairingSurface>();
    urlLauncher = launcher.get();
    surface = screens.get();
    std::vector<ProviderOverride> overrides;
    auto translations = std::make_unique<TranslationSettings>();
    // `loadPersistence` runs synchronously and reads the translations before `giveTranslations`
    // moves them into the overrides below.
    overrides.emplace_back(overrideWithValue(persistenceProvider,
        runTask(loadPersistence(*translations, folder.filePath(QStringLiteral("preferences.json"))))));
    overrides.emplace_back(overrideWithValue(deviceRawInfoProvider, DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}));
    overrides.emplace_back(overrideWithLent<Clock>(clockProvider, clock));
    overrides.emplace_back(nativeMediaBridgeProvider, std::make_unique<NativeMediaBridge>(channel, clock));
    overrides.emplace_back(urlLauncherProvider, std::unique_ptr<UrlLauncher>(std::move(launcher)));
    overrides.emplace_back(pairingSurfaceProvider, std::unique_ptr<PairingSurface>(std::move(screens)));
    giveTranslations(overrides, std::move(translations));
    container = std::make_unique<StateContainer>(std::move(overrides));
}

AppInstance::~AppInstance()
{
    // Closing the decision's `release` first, then stopping the server only if the container
    // already created it, so shutdown never builds a server just to stop it.
    if (decision)
        decision->release.close();
    if (container->isCreated(serverProvider))
        runTask(container->read(serverProvider).stop());
}

void AppInstance::start()
{
    // The decision must outlive the controller's use of it; the instance keeps it in `decision`,
    // which the destructor closes.
    decision = std::make_unique<ScriptedPairingDecision>(read(favoriteDevicesProvider));
    read(deviceControllerProvider).setPairingDecision(decision.get());
    runTask(read(settingsProvider).setMdnsScan(false));
    runTask(read(serverProvider).start(alias, freeTcpPort()));
}

QString AppInstance::fingerprint() const
{
    return container->read(securityContextProvider).state().certificateHash;
}

Device AppInstance::asPeer() const
{
    Device device;
    device.ip = QStringLiteral("127.0.0.1");
    // Port 0 stands for an instance whose server has not started.
    device.port = container->read(serverProvider).state() ? container->read(serverProvider).state()->port : 0;
    device.fingerprint = fingerprint();
    device.alias = alias;
    device.deviceModel = QStringLiteral("Linux");
    device.deviceType = DeviceType::linux;
    return device;
}

} // namespace couchwave::test
