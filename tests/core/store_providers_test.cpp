#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"

#include "i18n/translation_settings.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

std::unique_ptr<StateContainer> containerOverStore()
{
    std::vector<ProviderOverride> overrides;
    auto translations = std::make_unique<TranslationSettings>();
    overrides.emplace_back(overrideWithValue(persistenceProvider, runTask(loadPersistence(*translations))));
    giveTranslations(overrides, std::move(translations));
    return std::make_unique<StateContainer>(std::move(overrides));
}

MediaHistoryEntry playPause()
{
    MediaHistoryEntry e;
    e.command = MediaAction::playPause;
    e.direction = MediaHistoryDirection::outgoing;
    e.result = MediaHistoryResult::performed;
    e.fingerprint = QStringLiteral("fp1");
    e.alias = QStringLiteral("Den");
    e.ip = QStringLiteral("10.0.0.2");
    e.statusCode = 200;
    return e;
}

TEST(StoreProviders, TheHistoryFollowsTheSettingsAsTheyAreWhenItRecords)
{
    test::TempConfigHome home;
    auto container = containerOverStore();
    auto& settings = container->read(settingsProvider);
    auto& history = container->read(historyProvider);

    runTask(settings.setSaveHistory(false));
    runTask(history.record(playPause()));
    EXPECT_TRUE(history.state().isEmpty());

    runTask(settings.setSaveHistory(true));
    runTask(history.record(playPause()));
    EXPECT_EQ(history.state().size(), 1);
}

TEST(StoreProviders, PairedDevicesAndHistoryStartFromTheStore)
{
    test::TempConfigHome home;
    {
        auto container = containerOverStore();
        FavoriteDevice device = FavoriteDevice::create(QStringLiteral("0123456789abcdef0123456789abcdef"),
            QStringLiteral("aa"), QStringLiteral("10.0.0.2"), 41286, QStringLiteral("Den"), DeviceType::linux,
            QStringLiteral("Linux"), true, true, true, true, true, true);
        runTask(container->read(favoriteDevicesProvider).save(device));
        runTask(container->read(historyProvider).record(playPause()));
    }
    auto container = containerOverStore();
    ASSERT_EQ(container->read(favoriteDevicesProvider).state().size(), 1);
    EXPECT_EQ(container->read(favoriteDevicesProvider).state().front().alias, QStringLiteral("Den"));
    EXPECT_EQ(container->read(historyProvider).state().size(), 1);
    // The network holders start empty; nothing reads the interfaces before a refresh.
    EXPECT_TRUE(container->read(networkStateProvider).state().localIps.isEmpty());
    EXPECT_TRUE(container->read(networkLogProvider).state().isEmpty());
}

} // namespace
} // namespace couchwave
