/*
 * Drives MdnsService against real avahi-daemons in the lab. This process plays host 1 by pointing
 * DBUS_SYSTEM_BUS_ADDRESS at that host's private bus, while avahi-browse and avahi-publish run on
 * host 2 through lab.start. FakeMdnsRegistry stands in for the rest of the application and records
 * handshake attempts, sightings and losses. The service's network log is checked as plain strings.
 * Each test skips without root or the avahi and D-Bus tools, and it polls with QTest::qWaitFor,
 * because registration and browsing complete asynchronously.
 */
#include "discovery/mdns_service.h"

#include "core/network_log_notifier.h"
#include "discovery/mdns_record.h"
#include "fake_mdns_registry.h"
#include "lab_network.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QTest>

#include <optional>

#include <gtest/gtest.h>

#include <algorithm>

namespace couchwave {
namespace {

using test::runTask;

// Fingerprints are 40 hex characters; these two only need to differ.
const QString kFpOne = QStringLiteral("1111111111111111111111111111111111111111");
const QString kFpTwo = QStringLiteral("2222222222222222222222222222222222222222");
// mDNS probing and announcing take a second or two on a quiet lab.
constexpr int kWaitMs = 15'000;

// The text of each log entry, oldest first.
QStringList lines(const NetworkLogNotifier& log)
{
    QStringList out;
    for (const LogEntry& e : log.state())
        out.append(e.log);
    return out;
}

// Points this process's avahi clients at one lab host's system bus while alive.
class OnSystemBus
{
public:
    // qgetenv gives an empty array when the variable is unset. So the destructor unsets the
    // variable in that case, and also when it was set but empty.
    explicit OnSystemBus(const QString& address)
        : m_previous(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    }
    ~OnSystemBus()
    {
        if (m_previous.isEmpty())
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_previous);
    }

private:
    QByteArray m_previous;
};

// Lists the records of the service type that the host's avahi-daemon knows, resolved.
QString browseFrom(const test::LabNetwork& lab, int host)
{
    // -r resolves each record, -p prints parsable semicolon-separated lines and -t exits after the
    // current cache is dumped. A browse still running after kWaitMs yields an empty string.
    auto browse = lab.start(host, QStringLiteral("avahi-browse"),
        {QStringLiteral("-rpt"), QString::fromLatin1(kMdnsServiceType)});
    if (!QTest::qWaitFor([&] { return browse->state() == QProcess::NotRunning; }, kWaitMs))
        return {};
    return QString::fromUtf8(browse->readAllStandardOutput());
}

QString unavailableReason()
{
    return test::LabNetwork::unavailableReason(
        {QStringLiteral("avahi-daemon"), QStringLiteral("avahi-browse"), QStringLiteral("avahi-publish"),
            QStringLiteral("dbus-daemon")});
}

// Host 1 advertises through the service and host 2's responder must see it. A record published on
// host 2 must then be verified through the fake handshake and later reported lost. Stopping both
// must withdraw host 1's record.
TEST(MdnsLab, AdvertisesBrowsesVerifiesAndLosesRecordsThroughTheResponder)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test::LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();

    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    // This device is "LabOne" with fingerprint kFpOne and host 1's address, which becomes its ip4
    // attribute.
    test::FakeMdnsRegistry registry{kFpOne, QStringLiteral("LabOne"), {test::LabNetwork::addressOf(1)}};
    Device two;
    two.ip = test::LabNetwork::addressOf(2);
    two.port = 41286;
    two.fingerprint = kFpTwo;
    two.alias = QStringLiteral("PeerTwo");
    registry.answers.insert(two.ip, two);

    // Declared before the service, so the variable is restored only after the service is
    // destroyed.
    const OnSystemBus bus(lab.systemBusOf(1));
    MdnsService service(registry.settings, registry.network, registry.own, registry, log);
    runTask(service.advertise(41286));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lines(log).contains(QStringLiteral("[mDNS] Advertising \"LabOne\" on _velkor-couchctl._tcp port 41286"));
    }, kWaitMs)) << lines(log).join(u'\n').toStdString();

    // The other host's responder resolves the record with its three attributes.
    QString seen;
    // Each poll runs a fresh browse, because one browse may finish before the record reaches host
    // 2. Each browse can itself wait up to kWaitMs.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        seen = browseFrom(lab, 2);
        return seen.contains(QStringLiteral("LabOne"));
    }, kWaitMs)) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("\"v=Q10\""))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("\"fp=") + kFpOne + u'"')) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("\"ip4=10.77.0.11\""))) << seen.toStdString();

    // A record published on the other host is resolved, verified over the handshake and
    // lost when its publisher goes away; this device's own record is never probed.
    auto publisher = lab.start(2, QStringLiteral("avahi-publish"),
        {QStringLiteral("-s"), QStringLiteral("PeerTwo"), QString::fromLatin1(kMdnsServiceType),
            QStringLiteral("41286"), QStringLiteral("v=Q10"), QStringLiteral("fp=") + kFpTwo,
            QStringLiteral("ip4=") + two.ip});
    // The publisher was started first, so the browse can find PeerTwo as well as this device's own
    // LabOne record.
    runTask(service.browse());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lines(log).contains(QStringLiteral("[mDNS] Verified PeerTwo at 10.77.0.12:41286"));
    }, kWaitMs)) << lines(log).join(u'\n').toStdString();
    // Exactly one attempt: the ip4 address at the advertised port with the advertised fingerprint.
    // The own record adds none.
    EXPECT_EQ(registry.attempts, QStringList{QStringLiteral("10.77.0.12:41286 ") + kFpTwo});
    EXPECT_EQ(registry.sightings, QStringList{kFpTwo});

    // Ending avahi-publish withdraws PeerTwo, which should reach the service as a loss.
    publisher->terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !registry.losses.isEmpty(); }, kWaitMs))
        << lines(log).join(u'\n').toStdString();
    EXPECT_EQ(registry.losses, QStringList{kFpTwo + QStringLiteral(" 10.77.0.12:41286")});
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Lost PeerTwo at 10.77.0.12")));

    runTask(service.stopBrowse());
    runTask(service.stopAdvertise());
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Stopped browsing _velkor-couchctl._tcp")));
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Stopped advertising \"LabOne\"")));
    // Withdrawal is checked from host 2's side, after stopAdvertise has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));
    publisher->waitForFinished(2000);
}

// Stopping host 1's daemon removes the record while the service still reports that it is
// advertising. After the daemon restarts, the service must register again by itself, which
// produces a second "Advertising" line.
TEST(MdnsLab, RecordComesBackWhenTheResponderRestarts)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test::LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();

    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    test::FakeMdnsRegistry registry{kFpOne, QStringLiteral("LabOne"), {test::LabNetwork::addressOf(1)}};
    const OnSystemBus bus(lab.systemBusOf(1));
    MdnsService service(registry.settings, registry.network, registry.own, registry, log);
    runTask(service.advertise(41286));
    runTask(service.browse());
    const QString advertising = QStringLiteral("[mDNS] Advertising \"LabOne\" on _velkor-couchctl._tcp port 41286");
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));

    ASSERT_TRUE(lab.stopMdns(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));
    EXPECT_TRUE(service.isAdvertising());

    ASSERT_TRUE(lab.startMdns(1));
    // The first line comes from the initial advertise and the second from re-registering after the
    // restart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(log).count(advertising) == 2; }, kWaitMs))
        << lines(log).join(u'\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));
    runTask(service.stopBrowse());
    runTask(service.stopAdvertise());
}

// Host 2 already holds the name "Same", so the service must log the clash and advertise under
// "Same #2". Both records must then resolve with their own fingerprints.
TEST(MdnsLab, NameClashTakesTheNextNameAndBothRecordsResolve)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test::LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();

    // The other device has the name already, as two devices named after the same host
    // name do.
    auto other = lab.start(2, QStringLiteral("avahi-publish"),
        {QStringLiteral("-s"), QStringLiteral("Same"), QString::fromLatin1(kMdnsServiceType), QStringLiteral("41286"),
            QStringLiteral("v=Q10"), QStringLiteral("fp=") + kFpTwo});
    // In the parsable output the service name sits between semicolons. Waiting here makes sure the
    // clash exists before this device advertises.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseFrom(lab, 1).contains(QStringLiteral(";Same;")); }, kWaitMs));

    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    test::FakeMdnsRegistry registry{kFpOne, QStringLiteral("Same"), {test::LabNetwork::addressOf(1)}};
    const OnSystemBus bus(lab.systemBusOf(1));
    MdnsService service(registry.settings, registry.network, registry.own, registry, log);
    runTask(service.advertise(41286));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lines(log).contains(QStringLiteral("[mDNS] Advertising \"Same #2\" on _velkor-couchctl._tcp port 41286"));
    }, kWaitMs)) << lines(log).join(u'\n').toStdString();
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Advertise name already exists: Same")));

    // Both records resolve, each with its own fingerprint (avahi-browse writes "Same #2" as
    // Same\032\0352).
    QString seen;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        seen = browseFrom(lab, 2);
        // The leading "=" marks resolved entries. In the C++ source, "\\" gives the single
        // backslash that avahi-browse prints.
        return seen.contains(QStringLiteral("=;eth0;IPv4;Same;"))
            && seen.contains(QStringLiteral("=;eth0;IPv4;Same\\032\\0352;"));
    }, kWaitMs)) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("\"fp=") + kFpOne + u'"')) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("\"fp=") + kFpTwo + u'"')) << seen.toStdString();
    runTask(service.stopAdvertise());
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Stopped advertising \"Same #2\"")));
    other->terminate();
    other->waitForFinished(2000);
}

// Collects the warnings and infos of the "Mdns" logger while alive.
class MdnsMessages
{
public:
    // The handler is a plain function, so it reaches the instance through the static pointer. Only
    // one instance may be alive at a time.
    MdnsMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MdnsMessages::handle);
    }
    ~MdnsMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    int count(const QString& text) const { return int(m_lines.filter(text).size()); }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Only messages of the "Mdns" category are kept; context.category may be null. Nothing is
        // passed to the previous handler, so all messages are swallowed while the instance lives.
        if (s_current && context.category && QLatin1String(context.category) == QLatin1String("Mdns"))
            s_current->m_lines.append(message);
    }
    static inline MdnsMessages* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// The bus address points at a lab that has been torn down, so the service cannot reach a
// responder. While it keeps retrying, the "unavailable" warning and the browse failure must be
// logged once only. When the same lab comes back, advertising and browsing must resume, with a
// single "available again" message.
TEST(MdnsLab, MissingResponderIsLoggedWhenItGoesAndWhenItComesBack)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    // The lab's host comes up at the same place each time: without it there is no bus at all.
    std::optional<test::LabNetwork> lab(std::in_place, 1, true);
    ASSERT_TRUE(lab->isUp()) << lab->error().toStdString();
    // The bus address is captured while the lab exists; lab.reset() then runs "down", leaving the
    // address pointing at a removed socket.
    const OnSystemBus bus(lab->systemBusOf(1));
    lab.reset();

    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    test::FakeMdnsRegistry registry{kFpOne, QStringLiteral("LabOne"), {test::LabNetwork::addressOf(1)}};
    const MdnsMessages messages;
    // The extra 20 ms argument is passed to the service, and clientAttempts() is polled below.
    MdnsService service(registry.settings, registry.network, registry.own, registry, log, std::chrono::milliseconds(20));
    runTask(service.advertise(41286));
    runTask(service.browse());
    // Five or more attempts have all failed, yet the warning counted next must appear only once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.clientAttempts() >= 5; }, kWaitMs));
    EXPECT_EQ(messages.count(QStringLiteral("mDNS responder unavailable")), 1);
    // The network log says so once, and does not claim a browse that is not running.
    const QString waiting = QStringLiteral("[mDNS] Browse failed: avahi-daemon cannot be reached");
    const QString browsing = QStringLiteral("[mDNS] Browsing _velkor-couchctl._tcp");
    // Counts by prefix rather than exact match, since text may follow these prefixes.
    const auto count = [&](const QString& prefix) {
        const QStringList all = lines(log);
        return int(std::count_if(all.cbegin(), all.cend(), [&](const QString& line) { return line.startsWith(prefix); }));
    };
    EXPECT_EQ(count(waiting), 1) << lines(log).join(u'\n').toStdString();
    EXPECT_EQ(count(browsing), 0) << lines(log).join(u'\n').toStdString();

    // The pid has not changed, so the new lab gets the same name, directory and bus socket path
    // that the service is already using.
    lab.emplace(1, true);
    ASSERT_TRUE(lab->isUp()) << lab->error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lines(log).contains(QStringLiteral("[mDNS] Advertising \"LabOne\" on _velkor-couchctl._tcp port 41286"));
    }, kWaitMs)) << lines(log).join(u'\n').toStdString();
    EXPECT_EQ(messages.count(QStringLiteral("mDNS responder available again")), 1);
    EXPECT_EQ(messages.count(QStringLiteral("mDNS responder unavailable")), 1);
    // The browse is logged as running only after the responder returns, and only once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(browsing) == 1; }, kWaitMs)) << lines(log).join(u'\n').toStdString();
    EXPECT_EQ(count(waiting), 1);
    runTask(service.stopBrowse());
    runTask(service.stopAdvertise());
}

} // namespace
} // namespace couchwave
