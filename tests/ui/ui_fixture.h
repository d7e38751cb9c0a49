#pragma once

#include <gtest/gtest.h>

#include "i18n/translation_settings.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_view.h"
#include "ui/shell/snackbar_service.h"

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
// Sets `*done` once `task` has ended.
QCoro::Task<void> settle(QCoro::Task<void> task, bool* done);

// The notice is one for the whole process: a test that reads it starts with none shown,
// whatever the tests before it in the same process left on screen.
void dismissNotice();

// The root view, loaded and shown at the given size, over a home model without services,
// with no notice shown.
struct LoadedRoot
{
    std::unique_ptr<HomeModel> home = std::make_unique<HomeModel>(
        nullptr, Navigator::instance(), SnackbarService::instance(), TranslationSettings::instance());
    std::unique_ptr<RootView> view;
    QQuickWindow* window = nullptr;
};
// With `welcome`, the onboarding's gate stands over the home page.
LoadedRoot loadRoot(int width, int height = 700, WelcomeGateModel* welcome = nullptr);

// A test over the loaded root window, 800 wide: it ends with no QML warning and no route open.
class RootWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = loadRoot(800);
        ASSERT_TRUE(root.window);
    }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Navigator::instance().openRoutes(), 0);
    }

    QmlWarningGuard guard;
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
std::shared_ptr<PendingRoute> startRoute(Route route, const QVariantMap& properties = {});

} // namespace couchwave::test
