/*
 * These tests check how this device's description is built from the network state, alias, port,
 * device info and fingerprint, and that `ThisDeviceNotifier` rebuilds it whenever a source it
 * watches changes. They also check API URLs built for a device.
 */
#include "net/api_route.h"
#include "protocol/this_device_notifier.h"

#include "core/device_info.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// A source whose state the test sets.
class Source final : public Notifier<int>
{
public:
    // Starts in state 0, which is the first port the notifier below reports.
    Source() : Notifier<int>(0) {}
    void set(int value) { setState(value); }
};

TEST(ThisDevice, DescribesTheRunningServerOrPlaceholders)
{
    const DeviceInfo info{DeviceType::linux, QStringLiteral("Linux")};
    // With no network, alias or port, ip and alias fall back to "-" and port to -1, while
    // fingerprint and device info pass through and every permission is allowed.
    const Device stopped = describeThisDevice(NetworkState{}, std::nullopt, std::nullopt, info, QStringLiteral("ab"));
    EXPECT_EQ(stopped.ip, QStringLiteral("-"));
    EXPECT_EQ(stopped.port, -1);
    EXPECT_EQ(stopped.alias, QStringLiteral("-"));
    EXPECT_EQ(stopped.fingerprint, QStringLiteral("ab"));
    EXPECT_EQ(stopped.deviceType, DeviceType::linux);
    EXPECT_EQ(stopped.deviceModel, QStringLiteral("Linux"));
    EXPECT_TRUE(stopped.allow.playback && stopped.allow.volume && stopped.allow.openUrl && stopped.allow.openFile
        && stopped.allow.fullScreen);

    const Device running = describeThisDevice(
        NetworkState{{QStringLiteral("192.168.1.4"), QStringLiteral("10.0.0.2")}, true}, QStringLiteral("Den"), 41286,
        info, QStringLiteral("ab"));
    EXPECT_EQ(running.ip, QStringLiteral("192.168.1.4"));
    EXPECT_EQ(running.port, 41286);
    EXPECT_EQ(running.alias, QStringLiteral("Den"));
}

TEST(ThisDevice, RecomputedWhenASourceChanges)
{
    Source port;
    // The factory reads `port.state()` each time it runs; listing `&port` as a source makes a
    // `set` call trigger a recompute, as the step from 0 to 4000 shows.
    ThisDeviceNotifier notifier(
        [&port] {
            return describeThisDevice(NetworkState{}, QStringLiteral("Den"), port.state(), DeviceInfo{},
                QStringLiteral("ab"));
        },
        {&port});
    EXPECT_EQ(notifier.state().port, 0);
    port.set(4000);
    EXPECT_EQ(notifier.state().port, 4000);
}

TEST(ApiRoutes, UrlsOfADevice)
{
    Device device;
    device.ip = QStringLiteral("10.0.0.5");
    device.port = 41286;
    // The path comes from the route, the host and port from the device, and the query from the
    // given pairs.
    EXPECT_EQ(apiUrlWithQuery(ApiRoute::mediaState, device, {{QStringLiteral("pairId"), QStringLiteral("abc")}}).toString(),
        QStringLiteral("https://10.0.0.5:41286/velkor/remote/media/state?pairId=abc"));
    // Entries are joined as given, nothing escaped but what a request line cannot carry.
    EXPECT_EQ(apiUrlWithQuery(ApiRoute::mediaFiles, device, {{QStringLiteral("a"), QStringLiteral("x&b=y")}})
                  .toString(QUrl::FullyEncoded),
        QStringLiteral("https://10.0.0.5:41286/velkor/remote/media/files?a=x&b=y"));
    // The media action `volumeUp` appears in the path as `volume-up`.
    EXPECT_EQ(mediaActionUrl(device, MediaAction::volumeUp).toString(),
        QStringLiteral("https://10.0.0.5:41286/velkor/remote/media/volume-up"));
    EXPECT_EQ(apiUrl(ApiRoute::pair, QStringLiteral("127.0.0.1"), 4).toString(),
        QStringLiteral("https://127.0.0.1:4/velkor/remote/pair"));
}

} // namespace
} // namespace couchwave
