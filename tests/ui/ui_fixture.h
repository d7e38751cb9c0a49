#pragma once

#include <gtest/gtest.h>

#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_view.h"
#include "ui/shell/screen_prompts.h"
#include "ui/shell/snackbar_service.h"
#include "ui/shell/window_objects.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <QCoroTask>

#include <memory>

namespace couchwave {
class WelcomeGateModel;
}

namespace couchwave::test {

// Collects every QML warning (and any other warning) while it lives; tests expect none.
class QmlWarningGuard
{
public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QStringList warnings() const;
    void clear();
};

// Finds an item by objectName in the window's item tree (popups included).
QQuickItem* findItem(QQuickWindow* window, const QString& objectName);
// Clicks the item's centre once it can take the click (shown, enabled, still, with no popup or
// page moving); false when it never could within 10 s.
bool clickItem(QQuickWindow* window, const QString& objectName);
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10'000);
// Waits until the window has drawn its next frame: whatever was laid out and polished before
// the call is on screen. False when no frame came within 5 s.
bool nextFrame(QQuickWindow* window);
// True once no popup is opening or closing (every one is fully open or gone).
bool popupsSettled(QQuickWindow* window);
// Waits until the window's picture reads the same across an animation frame, with no popup
// or page moving: its transitions have ended. False when it never stood still within 10 s.
bool waitUntilStill(QQuickWindow* window);
// Sets `*done` once `task` has ended.
QCoro::Task<void> settle(QCoro::Task<void> task, bool* done);

// A test's own navigator, notices, texts and theme, as the application's object graph owns
// them: nothing a test does through them reaches another test. Declare it before whatever
// is given them.
struct UiObjects
{
    Navigator navigator;
    SnackbarService notices;
    TranslationSettings texts;
    ThemeController theme;

    WindowObjects window() { return WindowObjects{navigator, notices, texts, theme}; }
    ScreenPrompts prompts() { return ScreenPrompts(navigator, notices, texts); }
    // Gives an engine of the test's own the objects as its singletons.
    void giveTo(QQmlEngine& engine) { giveToEngine(engine, window()); }
};

// The root view over `ui`, loaded and shown at the given size, over a home model without
// services.
struct LoadedRoot
{
    std::unique_ptr<HomeModel> home;
    std::unique_ptr<RootView> view;
    QQuickWindow* window = nullptr;
};
// With `welcome`, the onboarding's gate stands over the home page.
LoadedRoot loadRoot(UiObjects& ui, int width, int height = 700, WelcomeGateModel* welcome = nullptr);

// A test over the loaded root window, 800 wide: it ends with no QML warning and no route open.
class RootWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = loadRoot(ui, 800);
        ASSERT_TRUE(root.window);
    }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ui.navigator.openRoutes(), 0);
    }

    QmlWarningGuard guard;
    UiObjects ui;
    LoadedRoot root;
};

// A route opened through the navigator whose result the test reads later.
struct PendingRoute
{
    bool done = false;
    RouteResult result;
    QCoro::Task<void> task;
};
std::shared_ptr<PendingRoute> startRoute(QCoro::Task<RouteResult> route);
// Opens `route` through the window's navigator, with `properties` on its view.
std::shared_ptr<PendingRoute> startRoute(Navigator& navigator, Route route, const QVariantMap& properties = {});

} // namespace couchwave::test
