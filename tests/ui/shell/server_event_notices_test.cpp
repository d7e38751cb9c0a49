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
    void SetUp() override
    {
        host.answer(QStringLiteral("isAccessibilityTrusted"), ChannelResult::value(true));
        test::dismissNotice();
    }

    ServerEventsNotifier events;
    test::FakePlatformChannelHandler host;
    PlatformChannel channel{&host};
};

TEST_F(ServerEventNoticesTest, EachNewEventIsANoticeAndAnErrorAnErrorNotice)
{
    events.push(false, QStringLiteral("Before the window"));
    ServerEventNotices notices(events, channel);
    EXPECT_FALSE(SnackbarService::instance().shown()) << "an event from before is not shown";

    events.push(false, QStringLiteral("Play / Pause command received from Bob"));
    ASSERT_TRUE(SnackbarService::instance().shown());
    EXPECT_EQ(SnackbarService::instance().message(), QStringLiteral("Play / Pause command received from Bob"));
    EXPECT_FALSE(SnackbarService::instance().isError());
    EXPECT_FALSE(SnackbarService::instance().atTop());

    events.push(true, QStringLiteral("Mute command from Bob failed: Action failed"));
    EXPECT_TRUE(SnackbarService::instance().isError());
    EXPECT_EQ(SnackbarService::instance().message(), QStringLiteral("Mute command from Bob failed: Action failed"));
}

TEST_F(ServerEventNoticesTest, NotPermittedRunsTheCheckWhileTheWindowIsThereAndIsANoticeOtherwise)
{
    ServerEventNotices notices(events, channel);
    events.push(true, QStringLiteral("Not trusted"), QString::fromLatin1(ServerEventNotices::kAccessibilityNotPermitted));
    EXPECT_TRUE(SnackbarService::instance().isError()) << "no window to explain it in";
    EXPECT_EQ(host.callCount(QStringLiteral("isAccessibilityTrusted")), 0);
    SnackbarService::instance().dismiss(SnackbarService::instance().currentId());

    test::QmlWarningGuard guard;
    auto root = test::loadRoot(800);
    ASSERT_TRUE(root.window);
    events.push(true, QStringLiteral("Not trusted"), QString::fromLatin1(ServerEventNotices::kAccessibilityNotPermitted));
    EXPECT_TRUE(waitFor([&] { return host.callCount(QStringLiteral("isAccessibilityTrusted")) == 1; }));
    EXPECT_FALSE(SnackbarService::instance().shown());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
