#include "wiring/media_tab_factory.h"
#include "wiring/screen_sources.h"

#include "core/persistence.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "support/app_instance.h"
#include "support/run_task.h"
#include "ui/media/media_tab_model.h"
#include "ui/shell/snackbar_service.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// The media tab's type filter is written without the screen waiting for it: a write the
// store refuses still reaches the user.
TEST(HomeScreens, ATypeFilterThatCannotBeStoredShowsWhy)
{
    test::AppInstance desk(QStringLiteral("Desk"));
    const ScreenSources sources = readScreenSources(*desk.container);
    auto tab = makeMediaTab(sources);
    SnackbarService& notices = desk.read(snackbarProvider);

    // After a reset the store refuses every write until the next start.
    runTask(desk.read(persistenceProvider).preferences->resetAll());
    tab->setTypeShown(int(DeviceType::mac), false);

    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.isError(); }, 5'000));
    EXPECT_EQ(notices.message(), QStringLiteral("The preferences were reset; nothing is stored until the next start"));
    EXPECT_EQ(sources.settings.state().hideDeviceTypes, 0);
}

} // namespace
} // namespace couchwave
