/*
 * These tests load the root QML window and check what it shows and when it is built: the compact
 * layout below 700 px wide and the wide one from 700 up, a window that fits its screen, services
 * that start only after the first frame, tab pages and tab models made on first show, a hidden
 * window released and rebuilt, the drawer's settings page, and the notice card's place, timer,
 * close button and swipe. Most tests load through test::loadRoot at a given width and hold a
 * QmlWarningGuard, ending with a check that QML logged no warnings. The helper snackbarTimer finds
 * the notice's timer among the engine's root objects, and shown treats a missing item as not
 * shown. The last test checks SnackbarService ids with no window.
 */
#include "ui/ui_fixture.h"

#include "ui/controls/theme.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_window_host.h"
#include "ui/shell/snackbar_service.h"

#include <QPointer>
#include <QScreen>
#include <QQmlApplicationEngine>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// Searches every root object of the engine for a child named snackbarTimer and returns the first
// found; null if none has one.
QObject* snackbarTimer(const test::LoadedRoot& root)
{
    for (QObject* object : root.view->engine().rootObjects()) {
        if (QObject* timer = object->findChild<QObject*>(QStringLiteral("snackbarTimer")))
            return timer;
    }
    return nullptr;
}

// True only if an item with that object name exists and is visible; an item that was never made
// counts as hidden.
bool shown(QQuickWindow* window, const char* name)
{
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item && item->isVisible();
}

TEST(RootView, LoadsTheHomePageWithoutWarningsInBothLayouts)
{
    test::UiObjects ui;
    // 699 and 700 lie on each side of the compact width: at 699 the bottom bar and compact app bar
    // show, at 700 the side panel.
    for (const int width : {699, 700}) {
        test::QmlWarningGuard guard;
        auto root = test::loadRoot(ui, width);
        ASSERT_TRUE(root.window);
        EXPECT_EQ(root.window->title(), QStringLiteral("Couchwave"));
        ASSERT_TRUE(findItem(root.window, QStringLiteral("homePage")));
        // Visibility is checked only after a frame has been rendered.
        ASSERT_TRUE(test::nextFrame(root.window));
        const bool compact = width < 700;
        EXPECT_EQ(shown(root.window, "bottomBar"), compact) << width;
        EXPECT_EQ(shown(root.window, "compactAppBar"), compact) << width;
        EXPECT_EQ(shown(root.window, "sidePanel"), !compact) << width;
        // Only the layout in use is made, and the drawer's entries only once it opens.
        EXPECT_EQ(findItem(root.window, QStringLiteral("menuButton")) != nullptr, compact) << width;
        EXPECT_EQ(findItem(root.window, QStringLiteral("bottomBar_media")) != nullptr, compact) << width;
        EXPECT_EQ(findItem(root.window, QStringLiteral("side_media")) != nullptr, !compact) << width;
        // The drawer is closed at load, so at both widths its entries do not exist yet.
        EXPECT_FALSE(findItem(root.window, QStringLiteral("drawer_media"))) << width;
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

// A root view over a home page with no services behind it, loaded by the test.
struct BareRootView
{
    // The members are built in order: ui first, since home and view are made from it, and the
    // guard before them so that warnings while building are caught.
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    HomeModel home{nullptr, ui.navigator, ui.notices, ui.texts};
    RootView view{ui.window()};
};

// On a screen smaller than the window's preferred size the window opens at the screen's
// size, so no control starts out of reach.
TEST(RootView, TheWindowNeverOpensLargerThanItsScreen)
{
    BareRootView root;
    // Loaded but not shown, which is the state the size rule must already hold in.
    ASSERT_TRUE(root.view.load(root.home));
    QQuickWindow* window = root.view.window();
    // Both the size and the minimum size are compared with the screen's available geometry.
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    EXPECT_LE(window->minimumWidth(), screen.width());
    EXPECT_LE(window->minimumHeight(), screen.height());
    EXPECT_TRUE(root.guard.warnings().isEmpty()) << root.guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// The services start once the window's first frame is on screen, so that none of their work
// comes before it; a window that is loaded but not shown starts none.
TEST(RootView, TheServicesStartAfterTheFirstFrame)
{
    BareRootView root;
    ASSERT_TRUE(root.view.load(root.home));
    QQuickWindow* window = root.view.window();
    // 200 ms with the window loaded but never shown, during which no services start.
    QTest::qWait(200);
    EXPECT_FALSE(root.home.servicesStarted());
    std::optional<bool> startedAtFirstFrame;
    // A direct connection runs the lambda as the signal is emitted, not later from the event
    // queue, so it reads servicesStarted as it is at the first swapped frame; later frames are
    // ignored.
    QObject::connect(window, &QQuickWindow::frameSwapped, &root.home, [&] {
        if (!startedAtFirstFrame)
            startedAtFirstFrame = root.home.servicesStarted();
    }, Qt::DirectConnection);
    window->show();
    EXPECT_TRUE(waitFor([&] { return root.home.servicesStarted(); }));
    // False at the first frame and true soon after: the start comes after the first frame, not
    // with it.
    EXPECT_EQ(startedAtFirstFrame, std::optional<bool>(false));
    EXPECT_TRUE(root.guard.warnings().isEmpty()) << root.guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(RootView, TabsSwitchAndSettingsFallBackToMediaWhenNarrowed)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    // At 1000 px wide the side panel carries the tab entries.
    auto root = test::loadRoot(ui, 1000);
    ASSERT_TRUE(root.window);
    HomeModel* home = root.home.get();

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("side_history")));
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 1; }));
    EXPECT_TRUE(shown(root.window, "tabPage_history"));
    // The history tab (index 1) offers the clear action.
    EXPECT_EQ(home->property("action").toString(), QStringLiteral("clear"));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("side_about")));
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 4; }));
    // The about tab (index 4) has no action button.
    EXPECT_FALSE(shown(root.window, "actionButton"));

    // Narrowing to 600 px while the about tab is selected moves the model back to tab 0, and the
    // bottom bar also shows index 0.
    root.window->resize(600, 700);
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 0; }));
    EXPECT_EQ(home->property("bottomBarIndex").toInt(), 0);
    EXPECT_TRUE(shown(root.window, "bottomBar"));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("bottomBar_devices")));
    // Devices is tab 2 and offers the add action.
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 2; }));
    EXPECT_EQ(home->property("action").toString(), QStringLiteral("add"));

    // Each layout's parts are made again, whole, when the window comes back to it.
    root.window->resize(1000, 700);
    EXPECT_TRUE(waitFor([&] { return shown(root.window, "side_history"); }));
    // Once wide again, the compact layout's bottom bar entries no longer exist.
    EXPECT_FALSE(findItem(root.window, QStringLiteral("bottomBar_media")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("side_history")));
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 1; }));
    root.window->resize(600, 700);
    // Narrowed again, the bottom bar entries are made anew and still answer clicks.
    EXPECT_TRUE(waitFor([&] { return shown(root.window, "bottomBar_media"); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("bottomBar_media")));
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 0; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(RootView, ATabsScreenIsBuiltWhenFirstShownAndKept)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 1000);
    ASSERT_TRUE(root.window);
    HomeModel* home = root.home.get();
    // The first frame builds the tab it shows, and no other.
    EXPECT_EQ(findItem(root.window, QStringLiteral("aboutPage")), nullptr);

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("side_about")));
    EXPECT_TRUE(waitFor([&] { return shown(root.window, "aboutPage"); }));
    QQuickItem* about = findItem(root.window, QStringLiteral("aboutPage"));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("side_media")));
    EXPECT_TRUE(waitFor([&] { return home->property("tab").toInt() == 0; }));
    EXPECT_FALSE(shown(root.window, "aboutPage"));
    // Switching away hides the about page but keeps the same item: the pointer is unchanged.
    EXPECT_EQ(findItem(root.window, QStringLiteral("aboutPage")), about);
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// A tab's model is made by its factory as the tab is first shown, once.
TEST(RootView, ATabsModelIsMadeWhenTheTabIsFirstShown)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 1000);
    ASSERT_TRUE(root.window);
    HomeModel* home = root.home.get();
    int made = 0;
    QObject devices;
    // The factory counts its runs and installs the model, as a real factory would on first show.
    home->setTabFactory(HomeTabIndex::devices, [&] {
        ++made;
        home->setTabModel(HomeTabIndex::devices, &devices);
    });
    // With the devices tab neither selected nor prepared, the factory has not run after 50 ms.
    QTest::qWait(50);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(home->devicesTab(), nullptr);

    home->selectTab(int(HomeTabIndex::devices));
    EXPECT_TRUE(waitFor([&] { return made == 1; }));
    EXPECT_EQ(home->devicesTab(), &devices);
    home->selectTab(int(HomeTabIndex::media));
    home->selectTab(int(HomeTabIndex::devices));
    // Selecting the tab again and preparing it do not run the factory again: the count stays at 1.
    home->prepareTab(int(HomeTabIndex::devices));
    EXPECT_EQ(made, 1);
    // The local `devices` object is destroyed before `root` at the end of the test, so the model
    // is taken off the home first.
    home->setTabModel(HomeTabIndex::devices, nullptr);
    // Its screen would want a real devices model: the placeholder stands in instead.
    guard.clear();
}

// Hidden (in the tray) with nothing open on it, the window goes with its pages and its
// engine; shown again, it is made anew on the tab that was left. A route opened meanwhile
// makes a window at once, and keeps it while it is open.
TEST(RootView, AHiddenWindowGoesAndComesBackAsLeft)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    HomeModel home(nullptr, ui.navigator, ui.notices, ui.texts);
    // Passing null as the third argument; the host makes no window until asked, so window() is
    // null at first.
    RootWindowHost host(ui.window(), home, nullptr);
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_TRUE(ui.navigator.isMounted());
    // The QPointer becomes null when the window is deleted, which lets the waits below see it go.
    QPointer<QQuickWindow> window = host.ensureWindow();
    ASSERT_TRUE(window);
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitFor([&] { return home.servicesStarted(); }));
    ASSERT_TRUE(clickItem(window, QStringLiteral("side_about")));
    ASSERT_TRUE(waitFor([&] { return shown(window, "aboutPage"); }));

    window->hide();
    // Hidden with nothing open, the window is deleted; the navigator stays mounted without it.
    EXPECT_TRUE(waitFor([&] { return !window; }));
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_TRUE(ui.navigator.isMounted());

    window = host.ensureWindow();
    ASSERT_TRUE(window);
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(waitFor([&] { return shown(window, "aboutPage"); }));
    // The tab comes from the home model, which outlives the window, so the new window opens on the
    // about tab.
    EXPECT_EQ(home.property("tab").toInt(), int(HomeTabIndex::about));

    window->hide();
    ASSERT_TRUE(waitFor([&] { return !window; }));
    // Opening a dialog while no window exists makes one at once, without ensureWindow.
    auto opened = ui.navigator.open<bool>(Route::dialog(QStringLiteral("ConfirmDialog")));
    ASSERT_TRUE(opened.handle.isOpen());
    window = host.window();
    ASSERT_TRUE(window);
    // The window is still there after 100 ms because the dialog is open.
    QTest::qWait(100);
    EXPECT_TRUE(window);
    opened.handle.close();
    // Closing the dialog lets the hidden window go again.
    EXPECT_TRUE(waitFor([&] { return !window; }));
    home.selectTab(int(HomeTabIndex::media));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(RootView, DrawerOpensSettingsAsAPageOnTop)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 600);
    ASSERT_TRUE(root.window);
    HomeModel* home = root.home.get();
    // Opened, closed (its entries go) and opened again: the entries are made again, whole.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("menuButton")));
    // The drawer is found as a child object of the window, not as a visible item.
    QObject* drawer = root.window->findChild<QObject*>(QStringLiteral("drawer"));
    ASSERT_TRUE(drawer);
    EXPECT_TRUE(waitFor([&] { return drawer->property("opened").toBool(); }));
    // The drawer is closed through its QML close method, and its entries then go.
    QMetaObject::invokeMethod(drawer, "close");
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("drawer_settings")); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("menuButton")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("drawer_settings")));
    // Settings opens as one route on the navigator, while the home model stays on tab 0.
    EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 1; }));
    EXPECT_TRUE(waitFor([&] { return shown(root.window, "standalonePage"); }));
    EXPECT_EQ(home->property("tab").toInt(), 0);
    // The page is still sliding in until the stack is no longer busy.
    EXPECT_TRUE(waitFor([&] { return !findItem(root.window, QStringLiteral("navigator"))->property("busy").toBool(); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("backButton")));
    EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(RootView, NoticesShowAtTheirPlaceForTheirTime)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 699);
    ASSERT_TRUE(root.window);
    auto& notices = ui.notices;

    // One row: notice type and position, window width, the timer interval expected in ms, and the
    // expected gap in px between the card and the window edge it sits at.
    struct Case
    {
        SnackbarType type;
        SnackbarPosition position;
        int width;
        int interval;
        qreal gap;
    };
    // Info notices last 4000 ms and errors 6000 ms; at 699 px the bottom gap is 40 and the top gap
    // 48, while at 700 px both are 12.
    const Case cases[] = {
        {SnackbarType::info, SnackbarPosition::bottom, 699, 4000, 40},
        {SnackbarType::info, SnackbarPosition::bottom, 700, 4000, 12},
        {SnackbarType::error, SnackbarPosition::top, 699, 6000, 48},
        {SnackbarType::error, SnackbarPosition::top, 700, 6000, 12},
    };
    for (const Case& c : cases) {
        root.window->resize(c.width, 700);
        // Resizing takes effect asynchronously, so the measuring starts only once the width is
        // applied.
        ASSERT_TRUE(waitFor([&] { return root.window->width() == c.width; }));
        notices.show(QStringLiteral("<b>Plain</b> text"), c.position, c.type);
        QQuickItem* card = nullptr;
        ASSERT_TRUE(waitFor([&] {
            card = findItem(root.window, QStringLiteral("snackbarText"));
            return card && card->isVisible();
        }));
        ASSERT_TRUE(findItem(root.window, QStringLiteral("snackbarClose")));
        // The notice's own timer runs for its time; it is held here, so that a slow machine
        // cannot end the notice while its place is measured.
        QObject* timer = snackbarTimer(root);
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->property("interval").toInt(), c.interval) << c.width;
        EXPECT_TRUE(timer->property("running").toBool());
        timer->setProperty("running", false);
        // The box measured is the popup two levels above the text item, not the text itself.
        QQuickItem* popupItem = card->parentItem()->parentItem();
        // For a top notice the gap is the box's top edge in scene coordinates; for a bottom one it
        // is the window height minus the box's bottom edge.
        const auto gap = [&] {
            const QRectF box = popupItem->mapRectToScene(QRectF(0, 0, popupItem->width(), popupItem->height()));
            return c.position == SnackbarPosition::top ? box.top() : root.window->height() - box.bottom();
        };
        // The placement animates towards its place.
        EXPECT_TRUE(waitFor([&] { return std::abs(gap() - c.gap) <= 1; })) << c.width << ": " << gap();
        // The icon shows only on error notices.
        EXPECT_EQ(shown(root.window, "snackbarIcon"), c.type == SnackbarType::error);
        EXPECT_EQ(notices.durationMs(), c.interval);
    }

    // A close click dismisses only the notice on screen.
    const int id = notices.currentId();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("snackbarClose")));
    EXPECT_TRUE(waitFor([&] { return !notices.shown(); }));
    // With nothing shown, the old id dismisses nothing.
    notices.dismiss(id);
    notices.show(QStringLiteral("second"));
    // The new notice has its own newer id, one above `id`, so dismissing the old id misses it and
    // it stays.
    notices.dismiss(id);
    EXPECT_TRUE(notices.shown());
    notices.dismiss(notices.currentId());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// A swipe removes the notice it began on: one posted while the finger moves stays.
TEST(RootView, ASwipeDismissesTheNoticeItBeganOnOnly)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    auto& notices = ui.notices;
    // Presses at the middle of the card, moves down in eight 8 px steps to 64 px, and releases
    // there; `midway` runs after the fourth step, 32 px down.
    const auto swipeDown = [&](const std::function<void()>& midway) {
        QQuickItem* card = nullptr;
        ASSERT_TRUE(waitFor([&] {
            card = findItem(root.window, QStringLiteral("snackbarText"));
            return card && card->isVisible();
        }));
        const QPoint start = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mousePress(root.window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(root.window, start + QPoint(0, 8 * step));
            if (step == 4 && midway)
                midway();
        }
        QTest::mouseRelease(root.window, Qt::LeftButton, {}, start + QPoint(0, 64));
    };

    notices.show(QStringLiteral("first"));
    // The second notice is posted during the swipe that began on the first, and the swipe leaves
    // it.
    swipeDown([&] { notices.show(QStringLiteral("second")); });
    ASSERT_TRUE(notices.shown());
    EXPECT_EQ(notices.message(), QStringLiteral("second"));

    // A swipe with nothing posted midway dismisses the notice it began on.
    swipeDown({});
    EXPECT_FALSE(notices.shown());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(SnackbarService, ANewNoticeReplacesTheShownOneAndOldDismissalsMissIt)
{
    test::UiObjects ui;
    auto& notices = ui.notices;
    notices.show(QStringLiteral("first"));
    const int first = notices.currentId();
    notices.show(QStringLiteral("second"), SnackbarPosition::top, SnackbarType::error);
    // Each show takes the next id, one above the last.
    EXPECT_EQ(notices.currentId(), first + 1);
    notices.dismiss(first);
    ASSERT_TRUE(notices.current());
    EXPECT_EQ(notices.current()->message, QStringLiteral("second"));
    // The second notice is an error, so it lasts 6000 ms and has an icon.
    EXPECT_EQ(notices.current()->durationMs(), 6000);
    EXPECT_TRUE(notices.current()->hasIcon());
    // Dismissing with the current id clears the notice.
    notices.dismiss(first + 1);
    EXPECT_FALSE(notices.current());
}

} // namespace
} // namespace couchwave
