#include "ui/devices/device_screens_fixture.h"

#include "ui/devices/pairing_rules.h"
#include "ui/devices/pairing_screens.h"

#include "core/network_log_notifier.h"
#include "core/settings_state.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/nearby_registry.h"
#include "discovery/running_server.h"

#include "support/given_state.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/silent_registry.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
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

// Discovery as the phone's coordinator drives it: every scan is counted, and it finds
// nothing by itself.
class CountedScans final : public test::SilentRegistry,
                           public RunningServer,
                           public MdnsOperations,
                           public MulticastOperations,
                           public ScanOperations
{
public:
    CountedScans()
    {
        settings.change([](SettingsState& state) {
            state.port = 41286;
            state.mdnsScan = false;
            state.multicastScan = false;
            state.fullNetScan = false;
            state.scanIpRange.reset();
        });
    }

    bool isDiscoveryEnabled() const override { return true; }
    std::optional<int> runningPort() const override { return 41286; }
    bool isScanning() const override { return m_scanning; }
    void setScanning(bool scanning) override
    {
        m_scanning = scanning;
        scans += scanning ? 1 : 0;
    }
    QCoro::Task<void> advertise(int) override { co_return; }
    QCoro::Task<void> stopAdvertise() override { co_return; }
    QCoro::Task<void> browse() override { co_return; }
    QCoro::Task<void> stopBrowse() override { co_return; }
    QCoro::Task<bool> restartListener() override { co_return false; }
    void announcePresence(bool, bool) override {}
    QCoro::Task<void> recheckKnown(bool) override { co_return; }
    QCoro::Task<void> probePaired(QList<FavoriteDevice>) override { co_return; }
    QCoro::Task<bool> sweepRange(QStringList, int, QString) override { co_return false; }
    QCoro::Task<void> sweepSubnet(QStringList, QString, int, std::optional<int>) override { co_return; }

    test::GivenState<SettingsState> settings;
    test::GivenState<NetworkState> network;
    test::GivenState<QList<FavoriteDevice>> paired;
    SystemClock clock;
    NetworkLogNotifier log{clock};
    int scans = 0;

private:
    bool m_scanning = false;
};

// The phone's pairing dialogs over the real pair route of the desk, whose user approves.
// The settings' port belongs to a listener that takes each connection and drops it, so a
// probe of it is seen and fails.
class PairingDialogs : public test::PairingScreensTest
{
protected:
    void SetUp() override
    {
        test::PairingScreensTest::SetUp();
        ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost));
        QObject::connect(&refusing, &QTcpServer::newConnection, &refusing, [this] {
            while (QTcpSocket* socket = refusing.nextPendingConnection()) {
                ++probes;
                socket->abort();
                socket->deleteLater();
            }
        });
        test::runTask(phone.settings.setPort(refusing.serverPort()));
    }

    void typeAddress(const QString& text)
    {
        QQuickItem* field = findItem(root.window, QStringLiteral("addressField"));
        ASSERT_TRUE(field);
        field->setProperty("text", text);
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("submitButton")));
    }

    bool paired() const { return phone.recordOf(desk).has_value(); }

    QTcpServer refusing;
    int probes = 0;
    CountedScans control;
    DiscoveryCoordinator discovery{DiscoverySources{control.settings, control.network, control.paired, control,
        control, control, control, control, control.log}};
    PairingScreens screens{ui.navigator, phone.nearby, phone.favorites, discovery, phone.commands,
        phone.prober, phone.settings};
};

TEST_F(PairingDialogs, AddOnTheDevicesTabOpensThePickerWhichScansAndListsUnpairedDevices)
{
    root.home->setActionHandler(QStringLiteral("add"), [this] { screens.openPicker(); });
    root.home->selectTab(2);
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("actionButton")));
    ASSERT_TRUE(topRouteIs("nearbyDevicePicker"));
    ASSERT_TRUE(waitFor([&] { return control.scans == 1; }));
    EXPECT_TRUE(findItem(root.window, QStringLiteral("noUnpairedDevices"))->isVisible());

    phone.nearby.upsertDevice(desk.asPeer());
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("pickerDevice_0")); }));
    EXPECT_EQ(findItem(root.window, QStringLiteral("pickerDevice_0"))->property("text").toString(), QStringLiteral("Desk"));

    // A device from the picker is asked at once, without the confirmation.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("pickerDevice_0")));
    ASSERT_TRUE(waitFor([&] { return paired(); }, 10'000));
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
    EXPECT_EQ(probes, 0);

    // Nothing answers at the settings' port: still open, the field usable again.
    typeAddress(QStringLiteral("127.0.0.1:abc"));
    ASSERT_TRUE(waitFor([&] { return probes > 0; }, 10'000));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("addressField"))->isEnabled(); }, 10'000));
    EXPECT_TRUE(topRouteIs("addByAddressDialog"));

    typeAddress(QStringLiteral("127.0.0.1:") + QString::number(desk.port()));
    ASSERT_TRUE(waitFor([&] { return paired(); }, 10'000));
    EXPECT_EQ(phone.surface.confirmations, 1);
    ASSERT_TRUE(phone.recordOf(desk));
    EXPECT_TRUE(desk.recordOf(phone));
    // The device found at the address is listed, so the media tab can offer it.
    EXPECT_TRUE(phone.nearby.deviceByFingerprint(desk.asPeer().fingerprint));
}

// The desk approves and stores the pairing, but the phone's store refuses the write (a full
// disk, a read-only folder): the user who asked is told so, not left with "request sent".
TEST_F(PairingDialogs, APairingTheRequestersStoreRefusesEndsInAnErrorNotice)
{
    phone.nearby.upsertDevice(desk.asPeer());
    screens.openPicker();
    ASSERT_TRUE(topRouteIs("nearbyDevicePicker"));
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("pickerDevice_0")); }));

    // A plain file takes the store folder's name: no file can be made there, not even by root.
    const QString storeFolder = phone.folder.path();
    ASSERT_TRUE(QDir().rename(storeFolder, storeFolder + QStringLiteral(".aside")));
    QFile blocker(storeFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("pickerDevice_0")));
    const auto errorNotice = [&] {
        for (const test::FakePairingSurface::Notice& notice : phone.surface.notices)
            if (notice.isError)
                return notice.text;
        return QString();
    };
    const bool told = waitFor([&] { return !errorNotice().isEmpty(); }, 10'000);
    QFile::remove(storeFolder);
    QDir().rename(storeFolder + QStringLiteral(".aside"), storeFolder);
    ASSERT_TRUE(told);
    EXPECT_TRUE(errorNotice().startsWith(QStringLiteral("Desk: "))) << errorNotice().toStdString();
    EXPECT_TRUE(desk.recordOf(phone));
    EXPECT_FALSE(paired());
    // And the log says what became of the pairing, beside the paired list's own line.
    EXPECT_TRUE(guard.warnings().contains(QStringLiteral("[Network] Pairing with Desk: ") + errorNotice().mid(6)))
        << guard.warnings().join(u'\n').toStdString();
    guard.clear();
}

} // namespace
} // namespace couchwave
