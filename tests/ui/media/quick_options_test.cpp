#include "ui/ui_fixture.h"

#include "ui/media/quick_options_model.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// "Save to history" shows the setting and writes it; "Close" closes the sheet.
TEST(QuickOptions, TheSwitchWritesSaveToHistoryAndCloseClosesTheSheet)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    bool stored = true;
    QList<bool> writes;
    auto owned = std::make_unique<QuickOptionsModel>(QuickOptionsModel::Parts{
        [&] { return stored; },
        [&](bool enabled) { writes.append(enabled); },
    });
    QuickOptionsModel* model = owned.get();
    auto sheet = test::startRoute(ui.navigator,
        Route::sheet(QStringLiteral("QuickOptionsSheet")).withModel(std::move(owned)));
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("saveHistorySwitch")));
    ASSERT_TRUE(test::waitFor([&] { return !writes.isEmpty(); }));
    EXPECT_EQ(writes, QList<bool>{false});
    // The switch follows the stored setting, not the press: until the write lands it is on.
    EXPECT_TRUE(test::findItem(root.window, QStringLiteral("saveHistorySwitch"))->property("checked").toBool());
    stored = false;
    model->refresh();
    EXPECT_FALSE(test::findItem(root.window, QStringLiteral("saveHistorySwitch"))->property("checked").toBool());
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("quickOptionsClose")));
    ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
