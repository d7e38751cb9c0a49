#include "wiring/startup.h"

#include "core/detached_task.h"
#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/interface_language.h"
#include "core/logging.h"
#include "core/persistence.h"
#include "core/settings_state.h"
#include "core/tls_identity.h"
#include "desktop/app_exit.h"
#include "desktop/timer_source.h"
#include "i18n/translation_settings.h"
#include "protocol/device_controller.h"
#include "protocol/single_instance.h"
#include "ui/shell/app_services.h"
#include "ui/shell/root_scope.h"
#include "wiring/app_home_screens.h"
#include "wiring/app_providers.h"
#include "wiring/desktop_shell.h"
#include "wiring/running_app_services.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QTimer>

namespace couchwave {

namespace {

constexpr int kImageCacheKiB = 128 * 1024;

} // namespace

RunningApplication::RunningApplication() = default;

RunningApplication::~RunningApplication()
{
    // The shell and the views read the container; everything it holds goes before the
    // application object.
    shell.reset();
    root.reset();
    container.reset();
}

QCoro::Task<void> startApplication(QStringList arguments, HostServices host, RunningApplication* app)
{
    std::unique_ptr<StateContainer>* container = &app->container;
    std::unique_ptr<RootScope>* root = &app->root;
    try {
        auto startup = runStartup(arguments, host);
        *container = co_await startup;
    } catch (const std::exception& e) {
        qCCritical(lcInit).noquote() << "Start-up failed:" << e.what();
        QCoreApplication::exit(1);
        co_return;
    }
    if (!*container) {
        QCoreApplication::exit(0);
        co_return;
    }
    *root = std::make_unique<RootScope>(**container, (*container)->read(deviceControllerProvider),
        createAppServices(**container), std::make_unique<AppHomeScreens>(**container));
    // The shell places the window before it is first shown.
    const auto makeShell = [app](RootWindowHost& windows) {
        app->shell = std::make_unique<DesktopShell>(*app->container, windows,
            app->container->read(translationSettingsProvider), app->container->read(appExitProvider),
            app->container->read(timerSourceProvider));
    };
    if (!(*root)->start(startsHidden(arguments), makeShell)) {
        qCCritical(lcInit).noquote() << "Start-up failed: the window cannot be shown";
        QCoreApplication::exit(1);
    }
}

QCoro::Task<std::unique_ptr<StateContainer>> runStartup(QStringList arguments, HostServices host)
{
    // The first screen's language is made current while the store is read; the container
    // then owns these translations.
    auto translations = std::make_unique<TranslationSettings>();
    setLogLevel(isVerboseRequested(arguments));
    installLogRecordPrinter();
    qCInfo(lcInit).noquote() << "Starting" << kApplicationName << COUCHWAVE_VERSION;

    const QString preferencesPath = PreferencesStore::defaultFilePath();
    qCDebug(lcInit).noquote() << "Preferences:" << preferencesPath;
    // One process per store, decided before the store is read: a start that finds another
    // on it hands over to that one's server instead of running on a copy of its own.
    auto claiming = claimStore(preferencesPath, host.clock);
    StoreClaim claim = co_await claiming;
    if (claim.handedOff) {
        qCInfo(lcInit).noquote() << "Another instance is running; it shows its window";
        co_return std::unique_ptr<StateContainer>();
    }
    auto loading = loadPersistence(*translations, preferencesPath);
    PersistenceService persistence = co_await loading;
    persistence.storeLocks = std::move(claim.locks);

    // Only the language of the first screen is loaded before it (loadPersistence made it
    // current); every other one is loaded when it is first asked for.

    const PreferencesStore& preferences = *persistence.preferences;
    auto handOff =
        handOffToRunningInstance(loadSecurityContext(preferences), readSettings(preferences).port, host.clock);
    if (co_await handOff) {
        qCInfo(lcInit).noquote() << "Another instance is running; it shows its window";
        co_return std::unique_ptr<StateContainer>();
    }
    // Only now: a second start must not take away the running instance's file in the making.
    if (const int removed = persistence.preferences->removeLeftoverTemporaries(); removed > 0)
        qCInfo(lcInit).noquote() << "Removed" << removed << "temporary files of an interrupted preferences write";

    QPixmapCache::setCacheLimit(kImageCacheKiB);

    std::vector<ProviderOverride> overrides;
    overrides.emplace_back(overrideWithValue(persistenceProvider, std::move(persistence)));
    overrides.emplace_back(overrideWithValue(deviceRawInfoProvider, readDeviceRawInfo()));
    overrides.emplace_back(overrideWithValue(launchArgumentsProvider, arguments));
    overrides.emplace_back(overrideWithValue(dynamicColorsProvider, readDynamicColors()));
    overrides.emplace_back(overrideWithLent(platformChannelProvider, host.channel));
    overrides.emplace_back(overrideWithLent(systemEventsProvider, host.events));
    overrides.emplace_back(overrideWithLent(clockProvider, host.clock));
    giveTranslations(overrides, std::move(translations));
    auto container = std::make_unique<StateContainer>(std::move(overrides));
    auto initializing = container->initialize();
    co_await initializing;
    qCDebug(lcInit).noquote() << "Fingerprint:" << container->read(securityContextProvider).state().certificateHash;
    co_return container;
}

int runApplication(const QStringList& arguments, HostServices host)
{
    int code = 0;
    {
        RunningApplication app;
        // Started from the loop, so a failure's exit() reaches the running loop.
        QTimer::singleShot(0, [&arguments, host, &app] {
            runDetached(startApplication(arguments, host, &app), lcInit(), QStringLiteral("Start-up failed:"));
        });
        code = QCoreApplication::exec();
    }
    // What their going woke (a sleep of theirs, a save's callers) ends now, while the
    // loop's events are still delivered.
    QCoreApplication::sendPostedEvents();
    return code;
}

} // namespace couchwave
