#include "ui/devices/device_screens_fixture.h"

#include "ui/devices/pairing_rules.h"
#include "ui/devices/pairing_screens.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::settle;
using test::waitFor;

TEST(ProbeAddress, TheTypedTextGivesTheHostAndPortOrNothingToProbe)
{
    struct Case
    {
        const char* typed;
        std::optional<ProbeAddress> expected;
    };
    const QString ip = QStringLiteral("192.168.0.1");
    const std::vector<Case> cases{
        {"192.168.0.1", ProbeAddress{ip, 53317}},
        {"192.168.0.1:5000", ProbeAddress{ip, 5000}},
        {"192.168.0.1:5000:7", ProbeAddress{ip, 5000}},
        {"192.168.0.1:abc", ProbeAddress{ip, 53317}},
        {"192.168.0.1:", ProbeAddress{ip, 53317}},
        {"192.168.0.1:65535", ProbeAddress{ip, 65535}},
        {"192.168.0.1:1", ProbeAddress{ip, 1}},
        {"desk.local:5000", ProbeAddress{QStringLiteral("desk.local"), 5000}},
        // Whole numbers outside the port range: nothing is probed.
        {"192.168.0.1:0", std::nullopt},
        {"192.168.0.1:65536", std::nullopt},
        {"192.168.0.1:-1", std::nullopt},
        {"192.168.0.1:99999999999999999999", std::nullopt},
        // Hosts a URL cannot carry.
        {"10.0.0.1/admin?x=1:5000", std::nullopt},
        {"a b", std::nullopt},
        {":5000", std::nullopt},
        {"host#frag", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(probeAddressFor(QString::fromLatin1(c.typed), 53317), c.expected);
    }
}

TEST(UnpairedDevices, OnlyAnExactFingerprintCountsAsPaired)
{
    Device android;
    android.fingerprint = QStringLiteral("aa");
    android.deviceType = DeviceType::android;
    Device mac;
    mac.fingerprint = QStringLiteral("bb");
    Device upper;
    upper.fingerprint = QStringLiteral("CC");
    FavoriteDevice pairedMac;
    pairedMac.fingerprint = QStringLiteral("bb");
    FavoriteDevice lower;
    lower.fingerprint = QStringLiteral("cc");
    EXPECT_EQ(unpairedDevices({android, mac, upper}, {pairedMac, lower}), (QList<Device>{android, upper}));
}

// The phone's pairing dialogs over the real pair route of the desk, whose user approves.
class PairingDialogs : public test::PairingScreensTest
{
protected:
    void typeAddress(const QString& text)
    {
        QQuickItem* field = findItem(root.window, QStringLiteral("addressField"));
        ASSERT_TRUE(field);
        field->setProperty("text", text);
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("submitButton")));
    }

    int scans = 0;
    QList<ProbeAddress> probed;
    bool paired = false;
    PairingScreens screens{PairingScreensParts{
        ui.navigator,
        phone.nearby,
        phone.favorites,
        [this] { ++scans; },
        [this] { ++scans; },
        [this](Device device, bool confirm) {
            return settle(phone.commands.requestPairing(std::move(device), confirm), &paired);
        },
        [this](QString host, int port) {
            probed.append({host, port});
            return phone.prober.fetchInfo(std::move(host), port, true, std::nullopt);
        },
        [] { return 53317; },
    }};
};

TEST_F(PairingDialogs, AddOnTheDevicesTabOpensThePickerWhichScansAndListsUnpairedDevices)
{
    root.home->setActionHandler(QStringLiteral("add"), [this] { screens.openPicker(); });
    root.home->selectTab(2);
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("actionButton")));
    ASSERT_TRUE(topRouteIs("nearbyDevicePicker"));
    ASSERT_TRUE(waitFor([&] { return scans == 1; }));
    EXPECT_TRUE(findItem(root.window, QStringLiteral("noUnpairedDevices"))->isVisible());

    phone.nearby.upsertDevice(desk.asPeer());
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("pickerDevice_0")); }));
    EXPECT_EQ(findItem(root.window, QStringLiteral("pickerDevice_0"))->property("text").toString(), QStringLiteral("Desk"));

    // A device from the picker is asked at once, without the confirmation.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("pickerDevice_0")));
    ASSERT_TRUE(waitFor([&] { return paired; }, 10'000));
    EXPECT_EQ(phone.surface.confirmations, 0);
    ASSERT_TRUE(phone.recordOf(desk));
    EXPECT_TRUE(phone.recordOf(desk)->pairId);
}

TEST_F(PairingDialogs, AnAddressThatAnswersIsAskedAfterTheConfirmation)
{
    screens.openPicker();
    ASSERT_TRUE(topRouteIs("nearbyDevicePicker"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("lookUpAddress")));
    ASSERT_TRUE(topRouteIs("addByAddressDialog"));

    // Out of range: "Failed to connect" without a probe.
    typeAddress(QStringLiteral("127.0.0.1:70000"));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("failedToConnect"))->isVisible(); }));
    EXPECT_TRUE(probed.isEmpty());

    // Nothing answers at the settings' port: still open, the field usable again.
    typeAddress(QStringLiteral("127.0.0.1:abc"));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("addressField"))->isEnabled()
                                  && probed.size() == 1; }, 10'000));
    EXPECT_EQ(probed.last(), (ProbeAddress{QStringLiteral("127.0.0.1"), 53317}));
    EXPECT_TRUE(topRouteIs("addByAddressDialog"));

    typeAddress(QStringLiteral("127.0.0.1:") + QString::number(desk.port()));
    ASSERT_TRUE(waitFor([&] { return paired; }, 10'000));
    EXPECT_EQ(phone.surface.confirmations, 1);
    ASSERT_TRUE(phone.recordOf(desk));
    EXPECT_TRUE(desk.recordOf(phone));
    // The device found at the address is listed, so the media tab can offer it.
    EXPECT_TRUE(phone.nearby.deviceByFingerprint(desk.asPeer().fingerprint));
}

} // namespace
} // namespace couchwave
