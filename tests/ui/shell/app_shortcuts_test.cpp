/*
 * Tests the window's keyboard shortcuts against a loaded QML root and a live route navigator.
 * Escape pops the top page unless a user popup or an open dialog takes it, or the page forbids
 * popping. Ctrl+Q calls the exit callback even from inside a dialog. Routes open and close
 * asynchronously, so every step waits on the navigator or on QML properties before checking.
 */
#include "ui/ui_fixture.h"

#include "ui/shell/app_shortcuts.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::waitFor;

class AppShortcutsTest : public ::testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        root = test::loadRoot(ui, 800);
        ASSERT_TRUE(root.window);
        // The exit callback only counts, so a Ctrl+Q test can see the exit without ending the
        // process.
        shortcuts = std::make_unique<AppShortcuts>(*root.window, ui.navigator, [this] { ++exits; });
    }
    void TearDown() override
    {
        // Shortcuts are destroyed first, so anything logged while they go away is in the guard's
        // list when it is checked.
        shortcuts.reset();
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }

    std::shared_ptr<test::PendingRoute> pushPage()
    {
        auto page = test::startRoute(ui.navigator, Route::page(QStringLiteral("StandalonePage")));
        // Routes open asynchronously; the page only counts once the navigator reports an open
        // route.
        EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() > 0; }));
        return page;
    }
    std::shared_ptr<test::PendingRoute> openDialog()
    {
        auto dialog = test::startRoute(ui.navigator,
            Route::dialog(QStringLiteral("ConfirmDialog")), {{QStringLiteral("title"), QStringLiteral("Delete?")}});
        // Waits until the dialog reports `opened`, so the keys that follow reach an open dialog
        // rather than one still appearing.
        EXPECT_TRUE(waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->property("opened").toBool();
        }));
        return dialog;
    }

    // Declared before `root` and `shortcuts`, so the guard is destroyed after them and still
    // collects their warnings.
    test::QmlWarningGuard guard;
    test::LoadedRoot root;
    std::unique_ptr<AppShortcuts> shortcuts;
    int exits = 0;
};

TEST_F(AppShortcutsTest, EscapePopsThePageOnTopAndNothingOnTheHomeScreen)
{
    QTest::keyClick(root.window, Qt::Key_Escape);
    // With no route open, Escape has nothing to pop and the count stays at 0.
    EXPECT_EQ(ui.navigator.openRoutes(), 0);

    auto page = pushPage();
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return page->done; }));
    // A page popped by Escape finishes with a false result.
    EXPECT_FALSE(page->result);
    EXPECT_EQ(ui.navigator.openRoutes(), 0);
}

// A menu open over a page takes Escape: the page under it stays.
TEST_F(AppShortcutsTest, AMenuOpenOverAPageKeepsEscape)
{
    auto page = pushPage();
    auto* item = qobject_cast<QQuickItem*>(ui.navigator.topRoute());
    ASSERT_TRUE(item);
    // The menu is built from inline QML in the page's own engine and context. Its parent is set to
    // the page item so it opens over that page.
    QQmlComponent component(qmlEngine(item));
    component.setData("import QtQuick.Controls\nMenu { MenuItem { text: \"Name\" } }", QUrl());
    std::unique_ptr<QObject> menu(component.create(qmlContext(item)));
    ASSERT_TRUE(menu) << component.errorString().toStdString();
    menu->setProperty("parent", QVariant::fromValue(item));
    QMetaObject::invokeMethod(menu.get(), "open");
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    // The short wait lets a late pop happen if Escape had also reached the page; the page must
    // still be open.
    QTest::qWait(50);
    EXPECT_FALSE(page->done);
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return page->done; }));
}

// A notice or a tooltip on screen is no popup of the user's: Escape still pops the page.
TEST_F(AppShortcutsTest, ANoticeOrATooltipLeavesEscapeToThePage)
{
    auto& notices = ui.notices;
    auto page = pushPage();
    notices.show(QStringLiteral("Copied to clipboard"));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* card = test::findItem(root.window, QStringLiteral("snackbarText"));
        return card && card->isVisible();
    }));
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return page->done; }));
    // The notice is dismissed so it plays no part in the tooltip half.
    notices.dismiss(notices.currentId());

    // The back button has the keyboard's focus, so its tooltip shows.
    auto again = pushPage();
    QQuickItem* back = nullptr;
    ASSERT_TRUE(waitFor([&] { return (back = test::findItem(root.window, QStringLiteral("backButton"))) != nullptr; }));
    back->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return back->property("visualFocus").toBool(); }));
    QObject* tooltip = nullptr;
    // Finds the tooltip among the back button's children by class name; the last match is kept.
    for (QObject* child : back->findChildren<QObject*>()) {
        if (child->inherits("QQuickToolTip"))
            tooltip = child;
    }
    ASSERT_TRUE(tooltip);
    ASSERT_TRUE(waitFor([&] { return tooltip->property("visible").toBool(); }));
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return again->done; }));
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
    // With `canPop` false, Escape leaves the page; cancelling through the navigator ends it
    // anyway.
    ui.navigator.topRoute()->setProperty("canPop", false);
    QTest::keyClick(root.window, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(kept->done);
    ui.navigator.cancel(ui.navigator.topRoute());
    ASSERT_TRUE(waitFor([&] { return kept->done; }));
}

TEST_F(AppShortcutsTest, ControlQExitsAlsoFromInsideADialog)
{
    auto dialog = openDialog();
    QTest::keyClick(root.window, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q calls the exit callback once and leaves the dialog open, so the dialog is cancelled
    // to finish cleanly.
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(dialog->done);
    ui.navigator.cancel(ui.navigator.topRoute());
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
}

} // namespace
} // namespace couchwave
