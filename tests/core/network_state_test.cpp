/*
 * Tests how local addresses are found. isPrivateIpv4 filters addresses, and NetworkStateNotifier
 * merges Wi-Fi and interface addresses from an AddressSource into an ordered list. The notifier
 * publishes only when that list changes and reads once after a burst of change events.
 * SystemAddressSource detects Wi-Fi from an interface folder and reports real kernel address
 * events. FakeAddressSource lets a test set addresses and failures, emit changes, and count reads
 * and watch calls while the notifier owns it.
 */
#include "core/network_addresses.h"
#include "core/network_state_notifier.h"
#include "core/system_address_source.h"

#include "support/fake_address_source.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::FakeAddressSource;

// Empty input gives an empty list, because empty parts are skipped.
QStringList split(const char* addresses)
{
    return QString::fromLatin1(addresses).split(u',', Qt::SkipEmptyParts);
}

struct PrivateCase
{
    const char* text;
    bool isPrivate;
};

// Each text's own name: dots read '_', the few other characters their words.
std::string addressName(const char* text)
{
    // Test parameter names allow only letters, digits and underscores: a.b:c gives a_bcolonc, and
    // an empty text becomes Empty. Leading and trailing spaces give distinct names.
    std::string name;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '.': name += '_'; break;
        case ':': name += "colon"; break;
        case ' ': name += "space"; break;
        case '+': name += "plus"; break;
        case '-': name += "minus"; break;
        default: name += *c;
        }
    }
    return name.empty() ? std::string("Empty") : name;
}

class PrivateIpv4 : public testing::TestWithParam<PrivateCase>
{
};

TEST_P(PrivateIpv4, AcceptsOnlyTheThreePrivateRanges)
{
    EXPECT_EQ(isPrivateIpv4(QString::fromLatin1(GetParam().text)), GetParam().isPrivate)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, PrivateIpv4,
    testing::Values(PrivateCase{"10.0.0.7", true}, PrivateCase{"10.255.255.255", true},
        PrivateCase{"172.16.0.1", true}, PrivateCase{"172.31.255.1", true},
        PrivateCase{"172.15.0.1", false}, PrivateCase{"172.32.0.1", false},
        PrivateCase{"192.168.1.20", true}, PrivateCase{"192.169.1.20", false},
        PrivateCase{"127.0.0.1", false}, PrivateCase{"169.254.10.2", false},
        PrivateCase{"100.64.0.3", false}, PrivateCase{"8.8.8.8", false},
        PrivateCase{"fe80::1", false}, PrivateCase{"::ffff:10.0.0.1", false},
        PrivateCase{"10.0.0", false}, PrivateCase{"10.0.0.1.5", false},
        PrivateCase{"10.0.0.256", false}, PrivateCase{"10.0.0.01", false},
        PrivateCase{"010.0.0.1", false}, PrivateCase{"10.0.0.-1", false},
        PrivateCase{"10.0.0.+1", false}, PrivateCase{" 10.0.0.1", false},
        PrivateCase{"10.0.0.1 ", false}, PrivateCase{"10..0.1", false},
        PrivateCase{"10.0.0.1a", false}, PrivateCase{"", false}),
    [](const auto& p) { return addressName(p.param.text); });

struct MergeCase
{
    const char* name;
    const char* wifi; // nullptr: no Wi-Fi address
    const char* interfaces;
    const char* expected;
};

class AddressMerge : public testing::TestWithParam<MergeCase>
{
};

// Per the rows, a private Wi-Fi address goes first and appears once. Other private interface
// addresses keep their order, except those whose last part is exactly 1, which move to the end in
// their own order. With no Wi-Fi, repeats stay; a public Wi-Fi address is ignored and non-private
// addresses are dropped. For Wi-Fi W and interfaces A.1, W, B the result is W, B, A.1.
TEST_P(AddressMerge, OrdersWifiFirstAndDotOneLast)
{
    const MergeCase& c = GetParam();
    auto source = std::make_unique<FakeAddressSource>();
    if (c.wifi)
        source->wifi = QString::fromLatin1(c.wifi);
    source->interfaces = split(c.interfaces);
    NetworkStateNotifier notifier(std::move(source));

    const NetworkState result = notifier.refresh();
    EXPECT_EQ(result.localIps, split(c.expected));
    // A refresh marks the state initialized even when the list ends up empty.
    EXPECT_TRUE(result.initialized);
    EXPECT_EQ(notifier.state(), result);
    // legacyScanAddresses gives the same list as localIps.
    EXPECT_EQ(notifier.legacyScanAddresses(), split(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, AddressMerge,
    testing::Values(
        MergeCase{"WifiDotOneGoesLastOnce", "192.168.1.1", "192.168.1.1,10.0.0.7", "10.0.0.7,192.168.1.1"},
        MergeCase{"WifiFirst", "192.168.1.20", "10.0.0.1,192.168.1.20,172.20.0.5",
            "192.168.1.20,172.20.0.5,10.0.0.1"},
        MergeCase{"NoWifiKeepsRepeats", nullptr, "10.0.0.5,10.0.0.5", "10.0.0.5,10.0.0.5"},
        MergeCase{"NoWifiDotOneLastStable", nullptr, "10.0.0.1,192.168.0.9,172.16.0.1,10.1.1.4",
            "192.168.0.9,10.1.1.4,10.0.0.1,172.16.0.1"},
        MergeCase{"DotElevenIsNotDotOne", nullptr, "10.0.0.1,10.0.0.11", "10.0.0.11,10.0.0.1"},
        MergeCase{"WifiAlone", "10.0.0.9", "", "10.0.0.9"},
        MergeCase{"WifiNotAmongInterfaces", "10.0.0.9", "192.168.1.5", "10.0.0.9,192.168.1.5"},
        MergeCase{"PublicWifiIgnored", "8.8.4.4", "192.168.1.5,192.168.1.1", "192.168.1.5,192.168.1.1"},
        MergeCase{"NothingPrivate", nullptr, "100.64.0.3,169.254.10.2,127.0.0.1,fe80::2", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(NetworkStateNotifier, FailedQueriesStillGiveAState)
{
    auto owned = std::make_unique<FakeAddressSource>();
    FakeAddressSource& source = *owned;
    // The notifier owns the source; the reference is kept so the test can change it afterwards.
    NetworkStateNotifier notifier(std::move(owned));

    source.wifiFails = true;
    source.interfaces = split("10.0.0.4");
    // A failed Wi-Fi query still leaves the interface addresses.
    EXPECT_EQ(notifier.refresh().localIps, split("10.0.0.4"));

    source.wifiFails = false;
    source.wifi = QStringLiteral("192.168.0.3");
    source.interfacesFail = true;
    // A failed interface query still leaves the Wi-Fi address.
    EXPECT_EQ(notifier.refresh().localIps, split("192.168.0.3"));
}

TEST(NetworkStateNotifier, UnchangedListPublishesNothingReorderedListDoes)
{
    auto owned = std::make_unique<FakeAddressSource>();
    FakeAddressSource& source = *owned;
    NetworkStateNotifier notifier(std::move(owned));
    QSignalSpy spy(&notifier, &NotifierBase::stateChanged);

    // The first read publishes even an empty list: it becomes initialized.
    notifier.refresh();
    EXPECT_EQ(spy.count(), 1);
    source.interfaces = split("10.0.0.4,10.0.0.5");
    notifier.refresh();
    notifier.refresh();
    // Refreshing twice with the same list publishes once.
    EXPECT_EQ(spy.count(), 2);
    source.interfaces = split("10.0.0.5,10.0.0.4");
    notifier.refresh();
    // The same addresses in a new order count as a change.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(notifier.current().localIps, split("10.0.0.5,10.0.0.4"));
    // Watching for changes is started once across all four refreshes.
    EXPECT_EQ(source.watchCalls, 1);
}

TEST(NetworkStateNotifier, BurstOfChangesGivesOneReadAfterTheLast)
{
    constexpr auto debounce = 300ms;
    constexpr int gapMs = 100;
    auto owned = std::make_unique<FakeAddressSource>();
    FakeAddressSource& source = *owned;
    NetworkStateNotifier notifier(std::move(owned), debounce);
    notifier.refresh();
    source.interfaces = split("10.0.0.8");
    // Reads are counted from here, after the first refresh.
    const int readsBefore = source.reads;

    // The burst spans longer than the wait: a wait that did not restart would fire in it.
    QElapsedTimer sinceLast;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            QTest::qWait(gapMs);
        source.emitChange();
        // sinceLast restarts at each change, so it measures from the last one.
        sinceLast.start();
    }
    // No read has happened yet right after the last change.
    EXPECT_EQ(source.reads, readsBefore);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.reads > readsBefore; }, 5000));
    EXPECT_EQ(source.reads, readsBefore + 1);
    // The one read came at least a full debounce interval after the last change.
    EXPECT_GE(sinceLast.elapsed(), debounce.count());
    QTest::qWait(static_cast<int>(debounce.count()) + gapMs);
    // Waiting another interval shows no second read.
    EXPECT_EQ(source.reads, readsBefore + 1);
    EXPECT_EQ(notifier.current().localIps, split("10.0.0.8"));
}

struct WifiCase
{
    const char* name;
    bool wirelessFolder;
    const char* uevent; // nullptr: no uevent file
    bool isWifi;
};

class WifiDetection : public testing::TestWithParam<WifiCase>
{
};

// A wireless subfolder alone is enough; otherwise the uevent must carry DEVTYPE=wlan, so a bridge,
// plain Ethernet or missing files read as false.
TEST_P(WifiDetection, ByWirelessFolderOrUeventType)
{
    const WifiCase& c = GetParam();
    // The temporary directory is the root that isWifiInterface looks under, holding a folder named
    // after the interface.
    QTemporaryDir sys;
    const QString folder = sys.path() + QStringLiteral("/wlp2s0");
    QDir().mkpath(folder);
    if (c.wirelessFolder)
        QDir().mkpath(folder + QStringLiteral("/wireless"));
    if (c.uevent) {
        QFile uevent(folder + QStringLiteral("/uevent"));
        ASSERT_TRUE(uevent.open(QIODevice::WriteOnly));
        uevent.write(c.uevent);
    }
    EXPECT_EQ(SystemAddressSource::isWifiInterface(sys.path(), QStringLiteral("wlp2s0")), c.isWifi);
}

INSTANTIATE_TEST_SUITE_P(Table, WifiDetection,
    testing::Values(WifiCase{"WirelessFolder", true, "INTERFACE=wlp2s0\nIFINDEX=3\n", true},
        WifiCase{"UeventWlan", false, "DEVTYPE=wlan\nINTERFACE=wlp2s0\nIFINDEX=3\n", true},
        WifiCase{"Ethernet", false, "INTERFACE=enp3s0\nIFINDEX=2\n", false},
        WifiCase{"Bridge", false, "DEVTYPE=bridge\nINTERFACE=br0\n", false},
        WifiCase{"NoFiles", false, nullptr, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Adds an address inside the test's own network namespace and expects the kernel's event.
// Runs only where loopback is the one interface, so it can never touch a real network.
TEST(SystemAddressSource, ReportsAnAddedAddress)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    if (interfaces.size() != 1 || !interfaces.first().flags().testFlag(QNetworkInterface::IsLoopBack))
        GTEST_SKIP() << "needs the isolated network namespace of scripts/netns-run";

    SystemAddressSource source;
    QSignalSpy changes(&source, &AddressSource::changed);
    // Watching starts before the address is added, so the kernel's event is not missed.
    source.watchChanges();
    const QStringList add{QStringLiteral("addr"), QStringLiteral("add"),
        QStringLiteral("10.213.0.5/32"), QStringLiteral("dev"), QStringLiteral("lo")};
    // A nonzero exit from ip ends the test here.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ip"), add), 0);
    EXPECT_TRUE(changes.wait(5000));
    // The address is listed without its /32 prefix.
    EXPECT_TRUE(source.interfaceAddresses().contains(QStringLiteral("10.213.0.5")));

    QStringList remove = add;
    // Swapping the verb to del removes the address again.
    remove[1] = QStringLiteral("del");
    QProcess::execute(QStringLiteral("ip"), remove);
}

} // namespace
} // namespace couchwave
