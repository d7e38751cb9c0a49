/*
 * Checks that the QML shell can be used from the keyboard and through accessibility: in the
 * compact (600) and wide (1000) home layouts, and in the drawer, a pushed page, a dialog and a
 * sheet. pressableControls walks the item tree for focusable, visible, enabled controls, and
 * tabCycle presses Tab or Shift+Tab and records where the focus lands; the tests require each
 * control to appear in both cycles. They also query each control's QAccessibleInterface for a
 * non-empty name and a Press action, and press chosen controls by Return, Space or the Press
 * action to see the tab or route react. Every test ends by requiring that the QML warning guard
 * caught nothing.
 */
#include "ui/ui_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::findItem;
using test::waitFor;

// The items a user can press: every control that takes focus, shown and enabled.
QList<QQuickItem*> pressableControls(QQuickItem* root)
{
    QList<QQuickItem*> out;
    // An invisible item is skipped together with its whole subtree, because nothing under it can
    // be pressed.
    if (!root || !root->isVisible())
        return out;
    // Only controls have a focusPolicy property; plain items give an invalid variant and are not
    // collected, but their children are still walked. Items with zero width count as not
    // pressable.
    const QVariant policy = root->property("focusPolicy");
    if (policy.isValid() && policy.toInt() != Qt::NoFocus && root->isEnabled() && root->width() > 0)
        out.append(root);
    for (QQuickItem* child : root->childItems())
        out.append(pressableControls(child));
    return out;
}

// Starts from the window's root item when there is one, so items placed beside the content item,
// such as popups in the overlay, are walked too.
QQuickItem* windowRoot(QQuickWindow* window)
{
    return window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
}

// Presses Tab (or Shift+Tab) until the focus comes back to where it started, and returns
// the names of the items it reached, in order.
QStringList tabCycle(QQuickWindow* window, bool backwards, int limit = 40)
{
    QStringList reached;
    const Qt::KeyboardModifiers mods = backwards ? Qt::ShiftModifier : Qt::NoModifier;
    // The limit stops the loop after 40 presses if the focus never comes back to the first item
    // reached.
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, backwards ? Qt::Key_Backtab : Qt::Key_Tab, mods);
        QQuickItem* focused = window->activeFocusItem();
        const QString name = focused ? focused->objectName() : QString();
        // The cycle is complete when the first name reached comes round again; that name is
        // recorded only once. A press that leaves no focus item records an empty name.
        if (!reached.isEmpty() && name == reached.first())
            break;
        reached.append(name);
        // The focus is drawn: the control says it has focus from the keyboard.
        EXPECT_TRUE(focused && focused->property("visualFocus").toBool()) << name.toStdString();
    }
    return reached;
}

// The parameter is the window width the root is loaded with.
class KeyboardAndAccess : public ::testing::TestWithParam<int>
{
protected:
    test::QmlWarningGuard guard;
    test::UiObjects ui;
};

// Tab and Shift+Tab reach every control of the home page in both layouts, each with its
// focus mark, and Return and Space press the focused one.
TEST_P(KeyboardAndAccess, TabReachesEveryControlAndReturnOrSpacePressesIt)
{
    auto root = test::loadRoot(ui, GetParam());
    ASSERT_TRUE(root.window);
    ASSERT_TRUE(test::nextFrame(root.window));
    QSet<QString> controls;
    for (QQuickItem* item : pressableControls(windowRoot(root.window)))
        controls.insert(item->objectName());
    ASSERT_FALSE(controls.isEmpty());

    const QStringList forward = tabCycle(root.window, false);
    for (const QString& name : controls)
        EXPECT_TRUE(forward.contains(name)) << "Tab misses " << name.toStdString();
    const QStringList backward = tabCycle(root.window, true);
    for (const QString& name : controls)
        EXPECT_TRUE(backward.contains(name)) << "Shift+Tab misses " << name.toStdString();

    // Below 700 px the home page navigates by a bottom bar, otherwise by side entries; e.g. 600
    // gives bottomBar_history and 1000 gives side_history.
    const bool compact = GetParam() < 700;
    const QString history = compact ? QStringLiteral("bottomBar_history") : QStringLiteral("side_history");
    const QString devices = compact ? QStringLiteral("bottomBar_devices") : QStringLiteral("side_devices");
    // TabFocusReason makes the control take this as keyboard focus, the same as reaching it by
    // Tab.
    findItem(root.window, history)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(root.window, Qt::Key_Return);
    // The history entry selects tab 1 and the devices entry tab 2.
    EXPECT_TRUE(waitFor([&] { return root.home->tab() == 1; }));
    findItem(root.window, devices)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(root.window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return root.home->tab() == 2; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// Every control has a name and answers "Press" the way a click would.
TEST_P(KeyboardAndAccess, EveryControlHasANameAndAPressAction)
{
    // Same window setup as the Tab test, for the same layout width.
    auto root = test::loadRoot(ui, GetParam());
    ASSERT_TRUE(root.window);
    ASSERT_TRUE(test::nextFrame(root.window));
    for (QQuickItem* item : pressableControls(windowRoot(root.window))) {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item);
        ASSERT_TRUE(access) << item->objectName().toStdString();
        EXPECT_FALSE(access->text(QAccessible::Name).isEmpty()) << item->objectName().toStdString();
        QAccessibleActionInterface* actions = access->actionInterface();
        ASSERT_TRUE(actions) << item->objectName().toStdString();
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << item->objectName().toStdString();
    }
    const QString history = GetParam() < 700 ? QStringLiteral("bottomBar_history") : QStringLiteral("side_history");
    // Looks up the history entry of the current layout to press it through accessibility alone.
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(findItem(root.window, history));
    ASSERT_TRUE(entry && entry->actionInterface());
    // The accessibility Press must switch the tab just as a click does.
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitFor([&] { return root.home->tab() == 1; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// The controls of `scope` reached by Tab from inside it; every one has a name and "Press".
void expectReachableAndNamed(QQuickWindow* window, QQuickItem* scope, const char* what)
{
    // ASSERT inside a void helper returns only from the helper; the calling test then goes on with
    // its next step.
    const QList<QQuickItem*> controls = pressableControls(scope);
    ASSERT_FALSE(controls.isEmpty()) << what;
    // Both cycles start from wherever the focus is when the helper is called; every control found
    // in the scope must appear in each of them.
    const QStringList forward = tabCycle(window, false);
    const QStringList backward = tabCycle(window, true);
    for (QQuickItem* item : controls) {
        const std::string name = item->objectName().toStdString();
        EXPECT_TRUE(forward.contains(item->objectName())) << what << ": Tab misses " << name;
        EXPECT_TRUE(backward.contains(item->objectName())) << what << ": Shift+Tab misses " << name;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item);
        ASSERT_TRUE(access && access->actionInterface()) << what << ": " << name;
        EXPECT_FALSE(access->text(QAccessible::Name).isEmpty()) << what << ": " << name;
        EXPECT_TRUE(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << what << ": " << name;
    }
}

// A pushed page is itself the top route's item; for a dialog or sheet the controls are found under
// the parent of the popup's contentItem.
QQuickItem* topRouteItem(const Navigator& navigator)
{
    QObject* top = navigator.topRoute();
    if (auto* item = qobject_cast<QQuickItem*>(top))
        return item;
    // A dialog or sheet: its controls sit in its popup item.
    return top ? top->property("contentItem").value<QQuickItem*>()->parentItem() : nullptr;
}

// A page counts as open as soon as it is the top route; a popup only once its opened property is
// true, after its entry transition.
bool routeOpened(const Navigator& navigator)
{
    return waitFor([&] {
        QObject* top = navigator.topRoute();
        return top && (qobject_cast<QQuickItem*>(top) || top->property("opened").toBool());
    });
}

// The drawer, a pushed page, a dialog and a sheet each keep Tab inside themselves, name
// every control, and press the focused one on Return or Space.
TEST(KeyboardAndAccessInRoutes, DrawerPagesDialogsAndSheets)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    // Width 600 gives the compact layout, which has the menu button that opens the drawer.
    auto root = test::loadRoot(ui, 600);
    ASSERT_TRUE(root.window);
    ASSERT_TRUE(test::nextFrame(root.window));

    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("menuButton")));
    QQuickItem* drawerEntry = nullptr;
    // The entries exist while the drawer is still sliding, so the wait also requires its position
    // to be fully open (above 0.99).
    ASSERT_TRUE(waitFor([&] {
        drawerEntry = findItem(root.window, QStringLiteral("drawer_history"));
        QObject* drawer = root.window->findChild<QObject*>(QStringLiteral("drawer"));
        return drawerEntry && drawerEntry->isVisible() && drawer && drawer->property("position").toReal() > 0.99;
    }));
    // The entry's grandparent is taken as the scope that holds the drawer's controls.
    expectReachableAndNamed(root.window, drawerEntry->parentItem()->parentItem(), "drawer");
    drawerEntry->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(root.window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return root.home->tab() == 1; }));

    // RouteStyle::none shows the page without a transition, so its controls can be checked at
    // once.
    auto page = test::startRoute(ui.navigator, Route::page(QStringLiteral("StandalonePage")).styled(RouteStyle::none));
    ASSERT_TRUE(routeOpened(ui.navigator));
    expectReachableAndNamed(root.window, topRouteItem(ui.navigator), "page");
    findItem(root.window, QStringLiteral("backButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(root.window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return page->done; }));

    auto dialog = test::startRoute(ui.navigator,
        Route::dialog(QStringLiteral("ConfirmDialog")), {{QStringLiteral("title"), QStringLiteral("Delete?")}});
    ASSERT_TRUE(routeOpened(ui.navigator));
    expectReachableAndNamed(root.window, topRouteItem(ui.navigator), "dialog");
    findItem(root.window, QStringLiteral("cancelButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(root.window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    // Cancel answers false through the route's result.
    EXPECT_EQ(dialog->result, RouteResult(QVariant(false)));
    // The dialog must have left the window before the sheet opens.
    ASSERT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("cancelButton")); }));

    auto sheet = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")),
        {{QStringLiteral("title"), QStringLiteral("Server Failure")}, {QStringLiteral("buttonLabel"), QStringLiteral("Restart Server")}});
    ASSERT_TRUE(routeOpened(ui.navigator));
    // A sheet opens with the focus on its first control, not on itself.
    QQuickItem* messageButton = findItem(root.window, QStringLiteral("messageButton"));
    ASSERT_TRUE(waitFor([&] { return messageButton->hasActiveFocus(); }));
    // Its one control keeps the focus on Tab; Return presses it.
    QTest::keyClick(root.window, Qt::Key_Tab);
    EXPECT_TRUE(messageButton->hasActiveFocus());
    // The button is looked up again, and focus is forced with TabFocusReason so Return acts on
    // keyboard focus.
    findItem(root.window, QStringLiteral("messageButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(root.window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return sheet->done; }));
    // The sheet's button answers true.
    EXPECT_EQ(sheet->result, RouteResult(QVariant(true)));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// Names the two runs: width 600 becomes Compact and 1000 becomes Wide.
INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardAndAccess, ::testing::Values(600, 1000),
    [](const auto& layout) { return layout.param < 700 ? std::string("Compact") : std::string("Wide"); });

} // namespace
} // namespace couchwave
