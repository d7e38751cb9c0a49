#include "discovery/mdns_service.h"

#include "core/network_log_notifier.h"
#include "discovery/mdns_record.h"
#include "fake_mdns_context.h"
#include "lab_network.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

const QString kFpOne = QStringLiteral("1111111111111111111111111111111111111111");
const QString kFpTwo = QStringLiteral("2222222222222222222222222222222222222222");
// mDNS probing and announcing take a second or two on a quiet lab.
constexpr int kWaitMs = 15'000;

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
    auto browse = lab.start(host, QStringLiteral("avahi-browse"),
        {QStringLiteral("-rpt"), QString::fromLatin1(kMdnsServiceType)});
    if (!QTest::qWaitFor([&] { return browse->state() == QProcess::NotRunning; }, kWaitMs))
        return {};
    return QString::fromUtf8(browse->readAllStandardOutput());
}

QString unavailableReason()
{
    if (QString reason = test::LabNetwork::unavailableReason(); !reason.isEmpty())
        return reason;
    for (const char* tool : {"avahi-daemon", "avahi-browse", "avahi-publish", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
            && QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin")}).isEmpty())
            return QStringLiteral("mDNS lab tests need %1").arg(QString::fromLatin1(tool));
    }
    return {};
}

TEST(MdnsLab, AdvertisesBrowsesVerifiesAndLosesRecordsThroughTheResponder)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test::LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();

    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    test::FakeMdnsContext context{kFpOne, QStringLiteral("LabOne"), {test::LabNetwork::addressOf(1)}};
    Device two;
    two.ip = test::LabNetwork::addressOf(2);
    two.port = 41286;
    two.fingerprint = kFpTwo;
    two.alias = QStringLiteral("PeerTwo");
    context.answers.insert(two.ip, two);

    const OnSystemBus bus(lab.systemBusOf(1));
    MdnsService service(context, log);
    runTask(service.advertise(41286));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lines(log).contains(QStringLiteral("[mDNS] Advertising \"LabOne\" on _velkor-couchctl._tcp port 41286"));
    }, kWaitMs)) << lines(log).join(u'\n').toStdString();

    // The other host's responder resolves the record with its three attributes.
    QString seen;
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
    runTask(service.browse());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return lines(log).contains(QStringLiteral("[mDNS] Verified PeerTwo at 10.77.0.12:41286"));
    }, kWaitMs)) << lines(log).join(u'\n').toStdString();
    EXPECT_EQ(context.attempts, QStringList{QStringLiteral("10.77.0.12:41286 ") + kFpTwo});
    EXPECT_EQ(context.sightings, QStringList{kFpTwo});

    publisher->terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !context.losses.isEmpty(); }, kWaitMs))
        << lines(log).join(u'\n').toStdString();
    EXPECT_EQ(context.losses, QStringList{kFpTwo + QStringLiteral(" 10.77.0.12:41286")});
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Lost PeerTwo at 10.77.0.12")));

    runTask(service.stopBrowse());
    runTask(service.stopAdvertise());
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Stopped browsing _velkor-couchctl._tcp")));
    EXPECT_TRUE(lines(log).contains(QStringLiteral("[mDNS] Stopped advertising \"LabOne\"")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));
    publisher->waitForFinished(2000);
}

TEST(MdnsLab, RecordComesBackWhenTheResponderRestarts)
{
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test::LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();

    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    test::FakeMdnsContext context{kFpOne, QStringLiteral("LabOne"), {test::LabNetwork::addressOf(1)}};
    const OnSystemBus bus(lab.systemBusOf(1));
    MdnsService service(context, log);
    runTask(service.advertise(41286));
    runTask(service.browse());
    const QString advertising = QStringLiteral("[mDNS] Advertising \"LabOne\" on _velkor-couchctl._tcp port 41286");
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));

    ASSERT_TRUE(lab.stopMdns(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));
    EXPECT_TRUE(service.isAdvertising());

    ASSERT_TRUE(lab.startMdns(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(log).count(advertising) == 2; }, kWaitMs))
        << lines(log).join(u'\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseFrom(lab, 2).contains(QStringLiteral("LabOne")); }, kWaitMs));
    runTask(service.stopBrowse());
    runTask(service.stopAdvertise());
}

} // namespace
} // namespace couchwave
