/*
 * Drives the application's keyboard shortcuts on a loaded root window. Each test builds an
 * AppShortcuts over the window and the shared Navigator, with an exit callback that only counts
 * its calls. The tests then send key clicks and watch which routes the navigator still holds.
 * pushPage and openDialog start a route and wait until the navigator shows it, so that keys reach
 * a route that is really there. TearDown releases the shortcuts before it checks that no QML
 * warning was recorded.
 */
#include "ui_fixture.h"

#include "ui/app_shortcuts.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::waitFor;

class AppShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = test::loadRoot(800);
        ASSERT_TRUE(root.window);
        // The exit callback increments exits instead of quitting, so Ctrl+Q can be counted while
        // the test keeps running.
        shortcuts = std::make_unique<AppShortcuts>(*root.window, Navigator::instance(), [this] { ++exits; });
    }
    void TearDown() override
    {
        shortcuts.reset();
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }

    std::shared_ptr<test::PendingRoute> pushPage()
    {
        auto page = test::startRoute(Route::page(QStringLiteral("StandalonePage")));
        // The keys that follow act on the page only once the navigator counts it as open.
        EXPECT_TRUE(waitFor([] { return Navigator::instance().openRoutes() > 0; }));
        return page;
    }
    std::shared_ptr<test::PendingRoute> openDialog()
    {
        auto dialog = test::startRoute(
            Route::dialog(QStringLiteral("ConfirmDialog")), {{QStringLiteral("title"), QStringLiteral("Delete?")}});
        // A dialog is ready for Escape once the top route reports opened, not merely once it is on
        // the stack.
        EXPECT_TRUE(waitFor([] {
            QObject* top = Navigator::instance().topRoute();
            return top && top->property("opened").toBool();
        }));
        return dialog;
    }

    test::QmlWarningGuard guard;
    test::LoadedRoot root;
    std::unique_ptr<AppShortcuts> shortcuts;
    int exits = 0;
};

TEST_F(AppShortcutsTest, EscapePopsThePageOnTopAndNothingOnTheHomeScreen)
{
    // No route is open on the home screen, so Escape must leave the count at zero.
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_EQ(Navigator::instance().openRoutes(), 0);

    auto page = pushPage();
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return page->done; }));
    // A popped page completes with an empty result, not with a value.
    EXPECT_FALSE(page->result);
    EXPECT_EQ(Navigator::instance().openRoutes(), 0);
}

TEST_F(AppShortcutsTest, WhileADialogIsOpenEscapeIsTheDialogsAndAPageMayKeepIt)
{
    auto page = pushPage();
    auto dialog = openDialog();
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    EXPECT_FALSE(page->done);
    // The dialog's closing fades out; the page is popped only once it is gone.
    ASSERT_TRUE(waitFor([&] { return shortcuts->popTopRoute(); }));
    ASSERT_TRUE(waitFor([&] { return page->done; }));

    auto kept = pushPage();
    // With canPop false the page must survive Escape; the 50 ms wait gives a wrong pop time to
    // happen before done is checked.
    Navigator::instance().topRoute()->setProperty("canPop", false);
    QTest::keyClick(root.window, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(kept->done);
    // Cancelling through the navigator still closes a page that refuses Escape, so the test ends
    // with no open route.
    Navigator::instance().cancel(Navigator::instance().topRoute());
    ASSERT_TRUE(waitFor([&] { return kept->done; }));
}

TEST_F(AppShortcutsTest, ControlQExitsAlsoFromInsideADialog)
{
    auto dialog = openDialog();
    QTest::keyClick(root.window, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q reaches the exit callback even with a dialog on top, and the dialog stays open; it is
    // cancelled afterwards so no route is left.
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(dialog->done);
    Navigator::instance().cancel(Navigator::instance().topRoute());
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
}

} // namespace
} // namespace couchwave
