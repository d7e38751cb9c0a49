#include "support/desktop_harness.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::DesktopHarness;

TEST(DesktopHarness, StartsADisplayWithAWindowManager)
{
    QString error;
    ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::Display, &error)) << error.toStdString();
    EXPECT_TRUE(DesktopHarness::instance().display().startsWith(QLatin1Char(':')));
    QProcess wmctrl;
    wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
    ASSERT_TRUE(wmctrl.waitForFinished(5'000));
    EXPECT_EQ(wmctrl.exitCode(), 0);
    EXPECT_TRUE(wmctrl.readAllStandardOutput().contains("Openbox"));
}

TEST(DesktopHarness, StartsANullSinkAsTheDefaultOutput)
{
    QString error;
    ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::Audio, &error)) << error.toStdString();
    EXPECT_EQ(DesktopHarness::instance().pactl({QStringLiteral("get-default-sink")}), QLatin1String(DesktopHarness::kNullSink));
    EXPECT_GE(DesktopHarness::instance().sinkVolumePercent(), 0);
}

} // namespace
} // namespace couchwave
