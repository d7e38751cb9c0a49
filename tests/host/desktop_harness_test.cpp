/*
 * Starts the shared DesktopHarness with audio. It then checks that the harness's null sink is
 * pactl's default sink and that the sink reports a volume percent of zero or more.
 */
#include "support/desktop_harness.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::DesktopHarness;

TEST(DesktopHarness, StartsANullSinkAsTheDefaultOutput)
{
    QString error;
    ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::Audio, &error)) << error.toStdString();
    EXPECT_EQ(DesktopHarness::instance().pactl({QStringLiteral("get-default-sink")}), QLatin1String(DesktopHarness::kNullSink));
    EXPECT_GE(DesktopHarness::instance().sinkVolumePercent(), 0);
}

} // namespace
} // namespace couchwave
