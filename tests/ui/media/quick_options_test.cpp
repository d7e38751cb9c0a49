/*
 * Drives the quick options sheet in a loaded QML window, backed by a settings notifier over a
 * preferences store kept in a temporary directory. The test checks that the save-history switch
 * reflects the stored setting, that a press writes it, that a write failing after the store is
 * reset leaves the switch matching the setting with an error notice, and that the close button
 * finishes the route.
 */
#include "ui/ui_fixture.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "core/settings_state.h"
#include "i18n/translation_settings.h"
#include "ui/media/quick_options_model.h"
#include "ui/shell/notices.h"

#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Keeps only the text of error notices; position and every other notice type are ignored, so
// errors stays empty unless a press failed.
class RecordingNotices final : public Notices
{
public:
    void show(const QString& message, SnackbarPosition, SnackbarType type) override
    {
        if (type == SnackbarType::error)
            errors << message;
    }
    QStringList errors;
};

// "Save to history" shows the stored setting and writes it; a write the store refuses leaves
// the switch as the setting is and says why; "Close" closes the sheet.
TEST(QuickOptions, TheSwitchShowsTheStoredSettingAndCloseClosesTheSheet)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    QTemporaryDir dir;
    // The store file lives under dir, so it is removed when the test returns; dir must outlive
    // store, which the declaration order ensures.
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    SettingsNotifier settings(*store, ui.texts);
    RecordingNotices notices;
    // The sheet's route gets its own QuickOptionsModel over the same notifier and notices, so a
    // press shows in settings.state() and in notices.errors.
    auto sheet = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("QuickOptionsSheet"))
            .withModel(std::make_unique<QuickOptionsModel>(settings, notices)));
    const auto switchOn = [&] {
        return test::findItem(root.window, QStringLiteral("saveHistorySwitch"))->property("checked").toBool();
    };
    ASSERT_TRUE(test::waitFor([&] { return test::findItem(root.window, QStringLiteral("saveHistorySwitch")); }));
    EXPECT_TRUE(switchOn());

    // A press on the switch flips it to off: the notifier state, the stored bool and then the
    // switch itself must all follow, checked in that order.
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("saveHistorySwitch")));
    ASSERT_TRUE(test::waitFor([&] { return !settings.state().saveHistory; }));
    EXPECT_EQ(store->getBool(QString(kSaveHistoryKey)), false);
    EXPECT_TRUE(test::waitFor([&] { return !switchOn(); }));

    // The switch follows the stored setting, not the press.
    test::runTask(store->resetAll());
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("saveHistorySwitch")));
    // The press is expected to end in an error notice, not a changed setting.
    ASSERT_TRUE(test::waitFor([&] { return !notices.errors.isEmpty(); }));
    EXPECT_FALSE(settings.state().saveHistory);
    EXPECT_FALSE(switchOn());

    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("quickOptionsClose")));
    ASSERT_TRUE(test::waitFor([&] { return sheet->done; }));
    // The guard gathered QML warnings since it was made, so every step of the sheet's life counts.
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
