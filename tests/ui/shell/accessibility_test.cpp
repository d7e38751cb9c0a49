/*
 * Tests the accessibility-permission check against a fake platform channel that answers each
 * method call and records the calls made. The fake host's answer to isAccessibilityTrusted decides
 * each outcome. The call log shows which host methods the checks reached, and each task is run to
 * completion before the log is read.
 */
#include "ui/ui_fixture.h"

#include "ui/shell/accessibility_permission.h"

#include "support/fake_platform_channel_handler.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

class Accessibility : public testing::Test
{
protected:
    // The fixture's `host` holds the scripted answers and the log; `channel` sends its calls to
    // it.
    test::UiObjects ui;
    test::FakePlatformChannelHandler host;
    PlatformChannel channel{&host};
};

TEST_F(Accessibility, ATrustedHostOrNoWindowShowsNothing)
{
    host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(true));
    runTask(ensureAccessibilityPermission(ui.prompts(), channel));
    host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(false));
    runTask(ensureAccessibilityPermission(ui.prompts(), channel));
    // A host that cannot tell ends the check too.
    host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::error(QStringLiteral("x"), QStringLiteral("y")));
    runTask(ensureAccessibilityPermission(ui.prompts(), channel));
    // Each of the three runs asked once whether the host is trusted. Whether the answer was true,
    // false or an error, none of them opened the settings.
    EXPECT_EQ(host.calls().size(), 3);
    EXPECT_EQ(host.callCount(QStringLiteral("openAccessibilitySettings")), 0);
}

TEST_F(Accessibility, OnlyTheMissingPermissionIsHandled)
{
    host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(true));
    // Any other native error code is not handled: the result is false and the host is never asked.
    EXPECT_FALSE(runTask(handleAccessibilityError(
        NativeMediaException(QStringLiteral("nativeMediaFailed"), QStringLiteral("mediaNext failed")), ui.prompts(), channel)));
    EXPECT_TRUE(host.calls().isEmpty());
    EXPECT_TRUE(runTask(handleAccessibilityError(
        NativeMediaException(QStringLiteral("accessibilityNotPermitted"), QStringLiteral("Grant it")), ui.prompts(), channel)));
    // The missing-permission error is handled (true) after exactly one trust query.
    EXPECT_EQ(host.callCount(QStringLiteral("isAccessibilityTrusted")), 1);
}

} // namespace
} // namespace couchwave
