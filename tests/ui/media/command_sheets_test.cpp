/*
 * Drives the root window's navigator through two prompt sheets: the accessibility explanation
 * raised when the scripted host reports the app as untrusted, and the pairing confirmation. Each
 * check starts as a coroutine whose end is recorded in a flag or an optional. The test then waits
 * for the sheet route to open and reads its title and alert properties from the top route. Finally
 * it clicks messageButton and waits both for the coroutine to finish and for the route count to
 * fall back to zero.
 */
#include "ui/ui_fixture.h"

#include "ui/devices/app_pairing_surface.h"
#include "ui/shell/accessibility_permission.h"

#include "support/fake_platform_channel_handler.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::settle;
using test::waitFor;

// Puts the confirmation's answer into an optional, so the test keeps the task alive and polls
// has_value() instead of awaiting it.
QCoro::Task<void> settleBool(QCoro::Task<bool> task, std::optional<bool>* result)
{
    *result = co_await task;
}

class CommandSheets : public test::RootWindowTest
{
protected:
    // With no route open this returns an empty QString rather than reading from a null top route.
    QString sheetText(const char* property)
    {
        QObject* top = ui.navigator.topRoute();
        return top ? top->property(property).toString() : QString();
    }

};

TEST_F(CommandSheets, AnUntrustedHostExplainsOnceAndOpensTheSettingsOnRequest)
{
    test::FakePlatformChannelHandler host;
    PlatformChannel channel(&host);
    // The trust query is scripted to answer false, which is what makes the first check raise the
    // explanation sheet.
    host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(false));
    host.answer(QStringLiteral("openAccessibilitySettings"), ChannelResult::value(false));

    bool firstDone = false;
    bool secondDone = false;
    // The task must stay alive in first until the sheet is answered; firstDone only flips after
    // messageButton is clicked.
    auto first = settle(ensureAccessibilityPermission(ui.prompts(), channel), &firstDone);
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 1; }));
    EXPECT_EQ(sheetText("title"), QStringLiteral("Accessibility Access"));
    EXPECT_TRUE(ui.navigator.topRoute()->property("alert").toBool());
    // A second check while the sheet is up returns at once.
    auto second = settle(ensureAccessibilityPermission(ui.prompts(), channel), &secondDone);
    ASSERT_TRUE(waitFor([&] { return secondDone; }));
    EXPECT_EQ(ui.navigator.openRoutes(), 1);

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("messageButton")));
    ASSERT_TRUE(waitFor([&] { return firstDone; }));
    // One press opens the settings once, and across both checks the host was asked about trust
    // twice in all.
    EXPECT_EQ(host.callCount(QStringLiteral("openAccessibilitySettings")), 1);
    EXPECT_EQ(host.callCount(QStringLiteral("isAccessibilityTrusted")), 2);
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
}

TEST_F(CommandSheets, PairingIsConfirmedInASheet)
{
    AppPairingSurface surface(ui.prompts());
    Device desk;
    desk.alias = QStringLiteral("Desk");
    std::optional<bool> confirmed;
    auto asking = settleBool(surface.confirmPairing(desk), &confirmed);
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 1; }));
    EXPECT_EQ(sheetText("title"), QStringLiteral("Pair with Desk?"));
    EXPECT_FALSE(ui.navigator.topRoute()->property("alert").toBool());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("messageButton")));
    ASSERT_TRUE(waitFor([&] { return confirmed.has_value(); }));
    EXPECT_EQ(confirmed, true);
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
}

} // namespace
} // namespace couchwave
