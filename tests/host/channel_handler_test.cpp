/*
 * Checks how the host's channel handler answers each method name the platform channel can carry,
 * through the HostTest fixture's call() and its recording desktop actions, then how
 * PlatformChannel passes calls to a handler. The channel tests cover three cases: a handler that
 * answers, no handler at all, and a handler whose coroutine throws. Results are compared whole
 * with EXPECT_EQ, so the kind of result, its value and any error code and text must all match.
 */
#include "host_fixture.h"

#include "support/fake_platform_channel_handler.h"

#include <stdexcept>

namespace couchwave {
namespace {

using test::HostTest;

class ChannelDispatch : public HostTest
{
};

TEST_F(ChannelDispatch, TrustIsAlwaysGranted)
{
    // Both accessibility methods answer true, with no condition set up by the test.
    EXPECT_EQ(call(QStringLiteral("isAccessibilityTrusted")), ChannelResult::value(true));
    EXPECT_EQ(call(QStringLiteral("openAccessibilitySettings")), ChannelResult::value(true));
}

TEST_F(ChannelDispatch, DesktopMethodsReachTheDesktopActions)
{
    struct Case
    {
        const char* method;
        QVariantMap args;
    };
    const Case cases[] = {
        {"isAppWindowOnTop", {}},
        {"toggleFullScreen", {}},
        {"openFile", {{"path", "/srv/media/film.mkv"}}},
        {"launchAtLoginIsEnabled", {}},
    };
    // Every case runs once with the desktop answering true and once with false, so a method passes
    // only if it forwards the desktop's answer rather than a fixed value.
    for (const bool answer : {true, false}) {
        desktop.answer = answer;
        for (const Case& c : cases) {
            // Cleared for each case, so the check below sees exactly one desktop call, named like
            // the channel method.
            desktop.calls.clear();
            const QString method = QString::fromLatin1(c.method);
            // Full screen answers done, or its reason.
            const ChannelResult expected = method != QLatin1String("toggleFullScreen") ? ChannelResult::value(answer)
                : answer ? ChannelResult::value(true)
                         : ChannelResult::error(QString::fromLatin1(MediaActionError::kCode),
                             QString::fromLatin1(test::RecordingDesktopActions::kRefusal));
            // For toggleFullScreen a false answer is not passed on as false: it becomes an error
            // with MediaActionError's code and the recording desktop's refusal text.
            EXPECT_EQ(call(method, c.args), expected) << c.method;
            EXPECT_EQ(desktop.calls, QStringList{method}) << c.method;
        }
    }
    // openFile is the only case with a path, and it ran in both rounds; the last opened path shows
    // the argument reached the desktop unchanged.
    EXPECT_EQ(desktop.openedPaths.last(), QStringLiteral("/srv/media/film.mkv"));
}

TEST_F(ChannelDispatch, OpenFileNeedsANonEmptyTextPath)
{
    // Each map fails a different way: no key, an empty string, an integer, a boolean, and the path
    // under another key name. All must give the same badArguments error.
    const QVariantMap badArguments[] = {
        {},
        {{"path", ""}},
        {{"path", 42}},
        {{"path", true}},
        {{"file", "/srv/media/film.mkv"}},
    };
    for (const QVariantMap& args : badArguments) {
        EXPECT_EQ(call(QStringLiteral("openFile"), args),
            ChannelResult::error(QStringLiteral("badArguments"), QStringLiteral("openFile requires a non-empty path")));
    }
    // No rejected call may reach the desktop.
    EXPECT_TRUE(desktop.calls.isEmpty());
}

TEST_F(ChannelDispatch, LaunchAtLoginEnableActsOnlyOnABoolean)
{
    EXPECT_EQ(call(QStringLiteral("launchAtLoginEnable"), {{"enable", true}}), ChannelResult::value());
    EXPECT_EQ(call(QStringLiteral("launchAtLoginEnable"), {{"enable", false}}), ChannelResult::value());
    // A missing value, the text "yes" and the integer 1 all answer an empty value yet are dropped.
    // As a result, enableRequests holds only the two real booleans, in order.
    for (const QVariantMap& args : {QVariantMap{}, QVariantMap{{"enable", "yes"}}, QVariantMap{{"enable", 1}}})
        EXPECT_EQ(call(QStringLiteral("launchAtLoginEnable"), args), ChannelResult::value());
    EXPECT_EQ(desktop.enableRequests, (QList<bool>{true, false}));
}

TEST_F(ChannelDispatch, MediaKeysWithoutAPlayerSayThatNoneIsRunning)
{
    // With no player set up, each transport key answers a nativeMediaFailed error rather than
    // false.
    for (const char* method : {"mediaPlayPause", "mediaNext", "mediaPrevious"})
        EXPECT_EQ(call(QString::fromLatin1(method)),
            ChannelResult::error(QStringLiteral("nativeMediaFailed"), QStringLiteral("No media player is running")))
            << method;
}

TEST_F(ChannelDispatch, VolumeKeysAnswerTrueWithAnOutput)
{
    // mediaMute is listed twice, so muting again right after a mute must also answer true.
    for (const char* method : {"mediaVolumeUp", "mediaVolumeDown", "mediaMute", "mediaMute"})
        EXPECT_EQ(call(QString::fromLatin1(method)), ChannelResult::value(true)) << method;
}

TEST_F(ChannelDispatch, GetMediaStateAnswersAMap)
{
    // Only the presence of the three keys is checked, not their values.
    const ChannelResult result = call(QStringLiteral("getMediaState"));
    ASSERT_TRUE(result.isValue());
    const QVariantMap map = result.result().toMap();
    EXPECT_TRUE(map.contains(QStringLiteral("ts")));
    EXPECT_TRUE(map.contains(QStringLiteral("playbackState")));
    EXPECT_TRUE(map.contains(QStringLiteral("systemVolume")));
}

TEST_F(ChannelDispatch, OtherNamesAreNotImplemented)
{
    // Names are matched exactly. A different case, a trailing space, the empty name and unlisted
    // names are all not implemented, and none of them reaches the desktop.
    for (const char* method : {"MediaPlayPause", "mediaplaypause", "getMediaState ", "", "openUrl", "terminateWindow"})
        EXPECT_TRUE(call(QString::fromLatin1(method)).isNotImplemented()) << method;
    EXPECT_TRUE(desktop.calls.isEmpty());
}

// The fake returns its canned answer for mediaNext and not-implemented for a method it was not
// given. It records both calls with their arguments.
TEST(PlatformChannel, AnswersThroughItsHandler)
{
    test::FakePlatformChannelHandler fake;
    fake.answer(QStringLiteral("mediaNext"), ChannelResult::value(true));
    PlatformChannel channel(&fake);
    EXPECT_EQ(test::runTask(channel.invoke(QStringLiteral("mediaNext"))), ChannelResult::value(true));
    EXPECT_TRUE(test::runTask(channel.invoke(QStringLiteral("openFile"), {{"path", "/a"}})).isNotImplemented());
    ASSERT_EQ(fake.calls().size(), 2);
    EXPECT_EQ(fake.calls().at(1).args.value(QStringLiteral("path")), QStringLiteral("/a"));
    // The channel's name constant is checked character for character.
    EXPECT_STREQ(PlatformChannel::kName, "couchwave.velkor.com/macos");
}

TEST(PlatformChannel, WithoutAHandlerNothingIsImplemented)
{
    // A default-constructed channel has no handler, so every method is not implemented.
    PlatformChannel channel;
    EXPECT_TRUE(test::runTask(channel.invoke(QStringLiteral("mediaNext"))).isNotImplemented());
}

TEST(PlatformChannel, AHandlerThatThrowsIsAnsweredWithAnError)
{
    test::FakePlatformChannelHandler fake;
    // The throw comes first; the co_return is only there to make the lambda a coroutine. The
    // exception's message becomes the error message.
    fake.setResponder([](QString, QVariantMap) -> QCoro::Task<ChannelResult> {
        throw std::runtime_error("broken");
        co_return ChannelResult::value();
    });
    PlatformChannel channel(&fake);
    const ChannelResult result = test::runTask(channel.invoke(QStringLiteral("mediaNext")));
    EXPECT_TRUE(result.isError());
    EXPECT_EQ(result.errorMessage(), QStringLiteral("broken"));
}

} // namespace
} // namespace couchwave
