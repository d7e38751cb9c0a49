#include "discovery/multicast_service.h"

#include "core/network_log_notifier.h"
#include "core/settings_state.h"
#include "discovery/announcement.h"
#include "discovery/nearby_registry.h"
#include "discovery/running_server.h"
#include "support/given_state.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "lab_network.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

const QString kFpA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kFpB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
// Upper bound for each qWaitFor; the wait ends as soon as its condition holds.
constexpr int kWaitMs = 3000;

// One recorded connectAnnouncer call: the sender's address, the announced port and the expected
// fingerprint.
struct Verification
{
    QString ip;
    int port;
    QString fingerprint;
};

// The registry and the server of one instance, with its settings as given.
class FakeContext final : public NearbyRegistry, public RunningServer
{
public:
    // The settings' port stays 41286 in every instance. The multicast port is the one each test
    // passes, and the announced TCP endpoint is serverPort, as returned by runningPort.
    FakeContext(QString fp, int multicastPort, int serverPort)
        : fingerprint(std::move(fp))
        , apiPort(serverPort)
    {
        settings.change([multicastPort](SettingsState& state) {
            state.port = 41286;
            state.multicastPort = multicastPort;
            state.multicastGroup = QStringLiteral("224.0.0.192");
        });
    }

    bool isDiscoveryEnabled() const override { return isDiscoverable; }
    // Setting serverRuns to false makes the server look stopped. The tests use this to suppress
    // announcing and listening.
    std::optional<int> runningPort() const override { return serverRuns ? std::optional<int>(apiPort) : std::nullopt; }
    void markSighting(const QString& fp, PresenceSource) override { sightings.append(fp); }
    // Records the request and returns no device, so nothing is ever listed. Tests only check that
    // verification was asked for.
    QCoro::Task<std::optional<Device>> connectAnnouncer(QString ip, int port, QString expected) override
    {
        verified.append({ip, port, expected});
        co_return std::nullopt;
    }
    // Records "ip fingerprint" and reports the removal as done.
    QCoro::Task<bool> onExitAnnounce(QString ip, QString fp) override
    {
        removals.append(ip + u' ' + fp);
        co_return true;
    }
    std::optional<Device> deviceByFingerprint(const std::optional<QString>&) const override { return std::nullopt; }
    void onMdnsLost(const QString&, const QString&, int) override {}
    bool isScanning() const override { return false; }
    void setScanning(bool) override {}
    QCoro::Task<std::optional<Device>> connectEndpoint(QString, int, std::optional<QString>, bool) override
    {
        co_return std::nullopt;
    }

    // Lets a test give an invalid or non-multicast group before announcing.
    void setGroup(const QString& group)
    {
        settings.change([&group](SettingsState& state) { state.multicastGroup = group; });
    }

    QString fingerprint;
    int apiPort;
    test::GivenState<SettingsState> settings;
    bool isDiscoverable = true;
    bool serverRuns = true;
    QStringList sightings;
    QList<Verification> verified;
    QStringList removals;
};

// Interface provider handed to the service so it uses only lo. This is why the log lines end in
// "via lo".
QList<MulticastInterface> loopbackOnly()
{
    return {MulticastInterface{QStringLiteral("lo"), QHostAddress(QHostAddress::LocalHost),
        QNetworkInterface::interfaceFromName(QStringLiteral("lo"))}};
}

// Binding port 0 lets the system choose a free port. The probe socket closes when the function
// returns, leaving the port for the services.
int freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// Reduces the log to its text lines, in the order they were written.
QStringList lines(const NetworkLogNotifier& log)
{
    QStringList out;
    for (const LogEntry& e : log.state())
        out.append(e.log);
    return out;
}

// Two instances on the loopback of the test's own network namespace, where the
// multicast route points at lo.
class MulticastOnLoopback : public testing::Test
{
protected:
    // Members are initialised in declaration order. So port is set before the contexts use it, and
    // the contexts and logs exist before the services that hold references to them.
    int port = freeUdpPort();
    test::FakeClock clock;
    FakeContext contextA{kFpA, port, 5001};
    FakeContext contextB{kFpB, port, 5002};
    NetworkLogNotifier logA{clock};
    NetworkLogNotifier logB{clock};
    MulticastService a{contextA.settings, contextA, contextA, contextA.fingerprint, logA, clock, loopbackOnly};
    MulticastService b{contextB.settings, contextB, contextB, contextB.fingerprint, logB, clock, loopbackOnly};

    // Sends raw bytes to the group on lo, bypassing announcementPayload, so malformed datagrams
    // can be tested.
    void sendRaw(const QByteArray& payload)
    {
        QUdpSocket socket;
        socket.bind(QHostAddress::AnyIPv4, 0);
        socket.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("lo")));
        socket.writeDatagram(payload, QHostAddress(QStringLiteral("224.0.0.192")), quint16(port));
    }
    bool waitForLineA(const QString& line)
    {
        return QTest::qWaitFor([&] { return lines(logA).contains(line); }, kWaitMs);
    }
};

TEST_F(MulticastOnLoopback, ListenerHasTheAnnouncerVerifiedWithItsFingerprint)
{
    runTask(a.startListener());
    ASSERT_TRUE(a.isListening());
    EXPECT_EQ(lines(logA).value(0), QStringLiteral("[UDP] Starting multicast listener on %1 via lo").arg(port));

    // The second argument, true, forces sending despite the ten-second spacing, as
    // AnnouncementsAreSpacedUnlessForced shows.
    runTask(b.announce(false, true));
    EXPECT_EQ(lines(logB), QStringList{QStringLiteral("[UDP] Announcement to 224.0.0.192:%1; TCP endpoint 5002 via lo").arg(port)});

    // Verification happens when A reads the datagram, so the test waits rather than checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contextA.verified.isEmpty(); }, kWaitMs));
    // On lo, the sender appears as 127.0.0.1. The port is B's announced API port 5002, not the
    // multicast port.
    EXPECT_EQ(contextA.verified[0].ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(contextA.verified[0].port, 5002);
    EXPECT_EQ(contextA.verified[0].fingerprint, kFpB);
    // The listener records a sighting of B's fingerprint as well as asking for verification.
    EXPECT_EQ(contextA.sightings, QStringList{kFpB});
    EXPECT_TRUE(lines(logA).contains(QStringLiteral("[UDP] Announcement from 127.0.0.1; TCP endpoint 127.0.0.1:5002")));
}

TEST_F(MulticastOnLoopback, OwnAnnouncementIsIgnored)
{
    runTask(a.startListener());
    runTask(a.announce(false, true));
    // Datagrams on lo arrive in order: once B's is handled, A's own has been seen too.
    runTask(b.announce(false, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contextA.verified.isEmpty(); }, kWaitMs));
    // A's own announcement carries kFpA. The single verification for kFpB shows A never asked to
    // verify itself.
    ASSERT_EQ(contextA.verified.size(), 1);
    EXPECT_EQ(contextA.verified[0].fingerprint, kFpB);
}

TEST_F(MulticastOnLoopback, RepeatSendsThreeDatagrams)
{
    runTask(a.startListener());
    runTask(b.announce(false, true, true));
    // The third argument makes B send three datagrams, each verified by A. B still writes only one
    // log line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contextA.verified.size() == 3; }, kWaitMs));
    EXPECT_EQ(lines(logB).size(), 1);
}

TEST_F(MulticastOnLoopback, AnnouncementsAreSpacedUnlessForced)
{
    // The second call comes at the same clock time and logs nothing.
    runTask(b.announce());
    runTask(b.announce());
    EXPECT_EQ(lines(logB).size(), 1);
    // 9 999 ms after the first announcement is still too soon for an unforced one.
    clock.advance(9'999);
    runTask(b.announce());
    EXPECT_EQ(lines(logB).size(), 1);
    runTask(b.announce(false, true));
    EXPECT_EQ(lines(logB).size(), 2);
    // 10 000 ms after the forced announcement, an unforced announcement goes out again.
    clock.advance(10'000);
    runTask(b.announce());
    EXPECT_EQ(lines(logB).size(), 3);
}

TEST_F(MulticastOnLoopback, NothingIsAnnouncedWhileTheServerIsStoppedOrHidden)
{
    contextB.serverRuns = false;
    runTask(b.announce(false, true));
    contextB.serverRuns = true;
    contextB.isDiscoverable = false;
    runTask(b.announce(false, true));
    // Neither a stopped server nor a hidden instance produces any log line, not even a failure.
    EXPECT_TRUE(lines(logB).isEmpty());
}

TEST_F(MulticastOnLoopback, ExitIsSentWhileTheServerIsStoppedAndRemovesTheAnnouncer)
{
    runTask(a.startListener());
    contextB.serverRuns = false;
    // With the server stopped, announce stays silent, but sendExit still sends.
    runTask(b.announce());
    runTask(b.sendExit());
    EXPECT_EQ(lines(logB), QStringList{QStringLiteral("[UDP] Exit announcement to 224.0.0.192:%1 via lo").arg(port)});
    ASSERT_TRUE(waitForLineA(QStringLiteral("[UDP] Exit announcement from 127.0.0.1")));
    EXPECT_EQ(contextA.removals, QStringList{QStringLiteral("127.0.0.1 ") + kFpB});
    // An exit announcement removes the announcer and never triggers verification.
    EXPECT_TRUE(contextA.verified.isEmpty());
}

TEST_F(MulticastOnLoopback, MalformedDatagramsAreLoggedOrDropped)
{
    runTask(a.startListener());
    // Of the five datagrams, the X10 token and the two-field payload are dropped without a line.
    // The port, fingerprint and UTF-8 cases each log one line, in sending order.
    sendRaw("X10|" + kFpB.toLatin1() + "|5002");
    sendRaw("Q10|" + kFpB.toLatin1());
    sendRaw("Q10|" + kFpB.toLatin1() + "|65536");
    sendRaw("Q10|" + kFpB.left(39).toLatin1() + "|5002");
    sendRaw("Q10|" + kFpB.toLatin1() + "|\xff");
    // The UTF-8 datagram was sent last, so once its line appears, the earlier datagrams have been
    // handled too.
    ASSERT_TRUE(waitForLineA(QStringLiteral("[UDP] Announcement from 127.0.0.1 is not valid UTF-8")));
    // mid(1) skips the listener's starting line.
    EXPECT_EQ(lines(logA).mid(1), (QStringList{
        QStringLiteral("[UDP] Announcement from 127.0.0.1 with invalid TCP port 65536"),
        QStringLiteral("[UDP] Announcement from 127.0.0.1 with invalid fingerprint ") + kFpB.left(39),
        QStringLiteral("[UDP] Announcement from 127.0.0.1 is not valid UTF-8")}));
    EXPECT_TRUE(contextA.verified.isEmpty());
}

TEST_F(MulticastOnLoopback, ListenerIgnoresAnnouncementsWhileItsServerIsStopped)
{
    runTask(a.startListener());
    // The server stops after the listener has started. A valid announcement and an exit must then
    // cause no verification and no removal.
    contextA.serverRuns = false;
    sendRaw("Q10|" + kFpB.toLatin1() + "|5002");
    sendRaw("Q10|" + kFpB.toLatin1() + "|exit");
    // A malformed datagram is still reported, and marks that the two before it were read.
    sendRaw("Q10|" + kFpB.toLatin1() + "|\xff");
    ASSERT_TRUE(waitForLineA(QStringLiteral("[UDP] Announcement from 127.0.0.1 is not valid UTF-8")));
    EXPECT_TRUE(contextA.verified.isEmpty());
    EXPECT_TRUE(contextA.removals.isEmpty());
}

TEST_F(MulticastOnLoopback, WithoutUsableInterfacesTheDefaultRouteIsUsed)
{
    runTask(a.startListener());
    // A provider with no interfaces makes the service fall back to the default route. The log says
    // so, and the datagram still reaches A.
    MulticastService lone{contextB.settings, contextB, contextB, contextB.fingerprint, logB, clock,
        [] { return QList<MulticastInterface>{}; }};
    runTask(lone.announce(false, true));
    EXPECT_EQ(lines(logB), QStringList{QStringLiteral("[UDP] Announcement to 224.0.0.192:%1; TCP endpoint 5002 via default route").arg(port)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contextA.verified.isEmpty(); }, kWaitMs));
}

TEST_F(MulticastOnLoopback, GroupThatIsNoMulticastAddressFailsTheAnnouncement)
{
    // A name that is not an address and a unicast address each fail the announcement with a logged
    // reason.
    contextB.setGroup(QStringLiteral("not-an-address"));
    runTask(b.announce(false, true));
    contextB.setGroup(QStringLiteral("127.0.0.1"));
    runTask(b.announce(false, true));
    EXPECT_EQ(lines(logB), (QStringList{QStringLiteral("[UDP] Announcement failed: Invalid multicast group not-an-address"),
        QStringLiteral("[UDP] Announcement failed: Invalid multicast group 127.0.0.1")}));
}

TEST_F(MulticastOnLoopback, ListenerOperationsRunOneAfterAnother)
{
    // All four tasks are created before any is awaited. The expectations show they take effect in
    // call order: the second start restarts the listener, the first stop succeeds, and the second
    // stop finds nothing to stop.
    QCoro::Task<void> first = a.startListener();
    QCoro::Task<void> second = a.startListener();
    QCoro::Task<bool> stop = a.stopListener();
    QCoro::Task<bool> stopAgain = a.stopListener();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_TRUE(runTask(std::move(stop)));
    EXPECT_FALSE(runTask(std::move(stopAgain)));
    EXPECT_FALSE(a.isListening());
    EXPECT_EQ(lines(logA), (QStringList{QStringLiteral("[UDP] Starting multicast listener on %1 via lo").arg(port),
        QStringLiteral("[UDP] Restarting multicast listener on %1 via lo").arg(port)}));
}

TEST_F(MulticastOnLoopback, ListenerDoesNotStartWhileHidden)
{
    contextA.isDiscoverable = false;
    // A hidden instance does not start listening, so stopListener reports that nothing was
    // stopped.
    runTask(a.startListener());
    EXPECT_FALSE(a.isListening());
    EXPECT_FALSE(runTask(a.stopListener()));
}

// Two hosts of a lab network: the announcement goes out on each host's own interface,
// crosses the lab's bridge and nothing else.
TEST(MulticastLab, AnnouncementAndExitCrossTheLab)
{
    // Skips with the lab's own reason when namespaces cannot be set up.
    if (const QString reason = test::LabNetwork::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    test::LabNetwork lab(2, false);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();

    test::FakeClock clock;
    // Both instances use the same ports, because each is bound inside a different namespace of the
    // lab.
    FakeContext contextA{kFpA, 41286, 41286};
    FakeContext contextB{kFpB, 41286, 41286};
    NetworkLogNotifier logA{clock};
    NetworkLogNotifier logB{clock};
    // With no interface provider given, the service picks the lab host's eth0, as the expected
    // lines show.
    MulticastService a{contextA.settings, contextA, contextA, contextA.fingerprint, logA, clock};
    MulticastService b{contextB.settings, contextB, contextB, contextB.fingerprint, logB, clock};
    {
        // Only the code inside this scope runs in host 1's namespace. The listener started here
        // keeps receiving after the scope ends, as the wait below relies on.
        test::InNamespace in(lab.namespaceOf(1));
        ASSERT_TRUE(in.ok());
        runTask(a.startListener());
    }
    EXPECT_EQ(lines(logA), QStringList{QStringLiteral("[UDP] Starting multicast listener on 41286 via eth0")});
    {
        test::InNamespace in(lab.namespaceOf(2));
        ASSERT_TRUE(in.ok());
        runTask(b.announce(false, true));
    }
    EXPECT_EQ(lines(logB), QStringList{QStringLiteral("[UDP] Announcement to 224.0.0.192:41286; TCP endpoint 41286 via eth0")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contextA.verified.isEmpty(); }, kWaitMs));
    // The sender seen by A is host 2's lab address.
    EXPECT_EQ(contextA.verified[0].ip, test::LabNetwork::addressOf(2));
    EXPECT_EQ(contextA.verified[0].fingerprint, kFpB);
    {
        test::InNamespace in(lab.namespaceOf(2));
        runTask(b.sendExit());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contextA.removals.isEmpty(); }, kWaitMs));
    EXPECT_EQ(contextA.removals, QStringList{test::LabNetwork::addressOf(2) + u' ' + kFpB});
    // Stopping succeeds because the listener started in namespace 1 is still running.
    EXPECT_TRUE(runTask(a.stopListener()));
}

} // namespace
} // namespace couchwave
