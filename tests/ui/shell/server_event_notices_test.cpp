/*
 * Checks that ServerEventNotices turns server events pushed after it is made into snackbar
 * notices, marked as errors when the event is one, and that the accessibility-not-permitted code
 * asks the platform whether the app is trusted once a root window is loaded, while without a
 * window it stays an error notice.
 */
#include "ui/ui_fixture.h"

#include "protocol/server_events_notifier.h"
#include "support/fake_platform_channel_handler.h"
#include "ui/shell/server_event_notices.h"
#include "ui/shell/snackbar_service.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::waitFor;

class ServerEventNoticesTest : public ::testing::Test
{
protected:
    // Declared first, so it is made before, and destroyed after, the notices and channel that the
    // tests give its prompts to.
    test::UiObjects ui;
    void SetUp() override
    {
        // The host reports the app as trusted, so once the check runs no notice is left (the
        // second test expects none shown).
        host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(true));
    }

    ServerEventsNotifier events;
    test::FakePlatformChannelHandler host;
    PlatformChannel channel{&host};
};

TEST_F(ServerEventNoticesTest, EachNewEventIsANoticeAndAnErrorAnErrorNotice)
{
    // Pushed before the notices object exists, so it shows that only later events count.
    events.push(false, QStringLiteral("Before the window"));
    ServerEventNotices notices(events, channel, ui.prompts());
    EXPECT_FALSE(ui.notices.shown()) << "an event from before is not shown";

    events.push(false, QStringLiteral("Play / Pause command received from Bob"));
    ASSERT_TRUE(ui.notices.shown());
    EXPECT_EQ(ui.notices.message(), QStringLiteral("Play / Pause command received from Bob"));
    EXPECT_FALSE(ui.notices.isError());
    EXPECT_FALSE(ui.notices.atTop());

    events.push(true, QStringLiteral("Mute command from Bob failed: Action failed"));
    EXPECT_TRUE(ui.notices.isError());
    EXPECT_EQ(ui.notices.message(), QStringLiteral("Mute command from Bob failed: Action failed"));
}

TEST_F(ServerEventNoticesTest, NotPermittedRunsTheCheckWhileTheWindowIsThereAndIsANoticeOtherwise)
{
    ServerEventNotices notices(events, channel, ui.prompts());
    events.push(true, QStringLiteral("Not trusted"), QString::fromLatin1(ServerEventNotices::kAccessibilityNotPermitted));
    EXPECT_TRUE(ui.notices.isError()) << "no window to explain it in";
    EXPECT_EQ(host.callCount(QStringLiteral("isAccessibilityTrusted")), 0);
    // Dismissed so that the later check that nothing is shown sees only the event pushed once the
    // window is loaded.
    ui.notices.dismiss(ui.notices.currentId());

    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 800);
    ASSERT_TRUE(root.window);
    events.push(true, QStringLiteral("Not trusted"), QString::fromLatin1(ServerEventNotices::kAccessibilityNotPermitted));
    // The check goes through the channel, so the loop is turned until the host has seen exactly
    // one call.
    EXPECT_TRUE(waitFor([&] { return host.callCount(QStringLiteral("isAccessibilityTrusted")) == 1; }));
    EXPECT_FALSE(ui.notices.shown());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
