/*
 * Runs real peer processes on hosts of a lab network and checks, from their log lines, how they
 * find each other: by UDP announcement alone, by mDNS alone, by a sweep of an address range, and
 * on start-up from the app. It also checks that a host claiming another device's fingerprint is
 * never listed, and that an address change restarts discovery. Each test skips when the lab cannot
 * be built. It builds a LabNetwork, starts LabInstance peers with on/off flags for each discovery
 * path and waits for a peer's READY line before relying on it. Datagrams and mDNS records that a
 * peer would not send itself come from sendFrom and from avahi-publish run inside a lab host.
 */
#include "discovery/announcement.h"

#include "lab_instance.h"
#include "lab_network.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::LabInstance;
using test::LabNetwork;

// Start-up makes a TLS identity; the sweep of a /24 waits for the unanswered probes.
constexpr int kReadyMs = 20'000;
// Budget for one peer to list another or to log an expected line, counted from the moment the wait
// starts.
constexpr int kListMs = 20'000;
// Twice the listing budget, since a sweep probes every host of the subnet and waits on those that
// never answer.
constexpr int kSweepMs = 40'000;
// How long an announcement that must not list anything is given to do so anyway.
constexpr int kQuietMs = 4'000;

const QStringList kAllOff{QStringLiteral("--mdns"), QStringLiteral("off"), QStringLiteral("--multicast"),
    QStringLiteral("off"), QStringLiteral("--fullnet"), QStringLiteral("off")};

// Builds the command line for one peer, with each discovery path given as "on" or "off":
// options("One", false, true, false) gives --name One --mdns off --multicast on --fullnet off.
QStringList options(const QString& name, bool mdns, bool multicast, bool fullNet)
{
    auto state = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return {QStringLiteral("--name"), name, QStringLiteral("--mdns"), state(mdns), QStringLiteral("--multicast"),
        state(multicast), QStringLiteral("--fullnet"), state(fullNet)};
}

QString discovered(const QString& alias, int host)
{
    return QStringLiteral("[TCP] Discovered %1, %2").arg(alias, LabNetwork::addressOf(host));
}

// An empty reason means the lab can be used; anything else is passed to GTEST_SKIP as the message.
// The lab also needs avahi-daemon.
QString unavailableReason()
{
    return LabNetwork::unavailableReason({QStringLiteral("avahi-daemon")});
}

// Sends one datagram to the announcement group from the lab host, as its own instance would.
void sendFrom(const LabNetwork& lab, int host, const QByteArray& payload)
{
    // Switches into the host's network namespace for this scope, so the socket below belongs to
    // that host and the datagram comes from its address.
    test::InNamespace in(lab.namespaceOf(host));
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(in.ok());
    QUdpSocket socket;
    // Port 0 lets the system pick a source port; the receivers in these tests only check the
    // sender's address.
    ASSERT_TRUE(socket.bind(QHostAddress::AnyIPv4, 0));
    // Sends the multicast out through the lab link rather than whichever interface the system
    // would choose.
    socket.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("eth0")));
    // writeDatagram returns the number of bytes sent, so equality means the whole payload went out
    // in one datagram.
    ASSERT_EQ(socket.writeDatagram(payload, QHostAddress(QStringLiteral("224.0.0.192")), 41286), payload.size());
}

// The if with an initializer keeps reason local to the check; GTEST_SKIP returns from the test
// body, so nothing after the macro runs when the lab is missing.
#define SKIP_WITHOUT_LAB()                                                                                   \
    if (const QString reason = unavailableReason(); !reason.isEmpty())                                     \
    GTEST_SKIP() << reason.toStdString()

TEST(DiscoveryLab, AnnouncementAloneListsThePeerAndItsExitRemovesIt)
{
    SKIP_WITHOUT_LAB();
    // Two hosts; both peers run with only UDP multicast on.
    LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();
    LabInstance one(lab, 1, options(QStringLiteral("One"), false, true, false));
    ASSERT_TRUE(one.waitUntilReady(kReadyMs)) << one.output().toStdString();
    LabInstance two(lab, 2, options(QStringLiteral("Two"), false, true, false));
    ASSERT_TRUE(two.waitUntilReady(kReadyMs)) << two.output().toStdString();

    ASSERT_TRUE(one.waitForLine(discovered(QStringLiteral("Two"), 2), kListMs)) << one.output().toStdString();
    // The listing came through the UDP path, with the TCP endpoint taken from the sender's
    // address.
    EXPECT_TRUE(one.hasLine(QStringLiteral("[UDP] Announcement from 10.77.0.12; TCP endpoint 10.77.0.12:41286")));
    EXPECT_FALSE(one.hasLine(QStringLiteral("[mDNS] Verified")));

    // An exit datagram from the peer's address while the peer still answers removes nothing.
    sendFrom(lab, 2, announcementPayload(two.fingerprint(), std::nullopt));
    ASSERT_TRUE(one.waitForLine(QStringLiteral("[UDP] Ignored exit announcement from 10.77.0.12: Two still answers"),
        kListMs)) << one.output().toStdString();
    // Being ignored must not also lead to a removal.
    EXPECT_FALSE(one.hasLine(QStringLiteral("[UDP] Exit announcement from 10.77.0.12")));

    // Asks the real peer to quit; its own exit announcement is then checked against an endpoint
    // that no longer answers.
    two.leave();
    ASSERT_TRUE(one.waitForLine(QStringLiteral("[UDP] Exit announcement from 10.77.0.12"), kListMs))
        << one.output().toStdString();
    EXPECT_TRUE(two.waitForExit(kListMs));
}

TEST(DiscoveryLab, MdnsAloneListsThePeer)
{
    SKIP_WITHOUT_LAB();
    LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();
    // Both peers have only mDNS on. Two is started first so its record is already advertised when
    // One comes up.
    LabInstance two(lab, 2, options(QStringLiteral("Two"), true, false, false));
    ASSERT_TRUE(two.waitUntilReady(kReadyMs)) << two.output().toStdString();
    LabInstance one(lab, 1, options(QStringLiteral("One"), true, false, false));
    ASSERT_TRUE(one.waitUntilReady(kReadyMs)) << one.output().toStdString();

    // Either side's browser may see the other first: Two's verified hello then lists it on
    // One before One's own browser does. Both paths are mDNS alone.
    ASSERT_TRUE(one.waitForLine(discovered(QStringLiteral("Two"), 2), kListMs)) << one.output().toStdString();
    // The side whose browser saw first logs its verification once its hello is answered.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return one.hasLine(QStringLiteral("[mDNS] Verified Two at 10.77.0.12:41286"))
            || two.hasLine(QStringLiteral("[mDNS] Verified One at 10.77.0.11:41286"));
    }, kListMs)) << one.output().toStdString() << two.output().toStdString();
    // Multicast is off on both sides, so no announcement can have taken part in the listing.
    EXPECT_FALSE(one.hasLine(QStringLiteral("[UDP] Announcement from")));
    EXPECT_FALSE(two.hasLine(QStringLiteral("[UDP] Announcement from")));
}

TEST(DiscoveryLab, SweepFindsAPeerThatNeitherAnnouncesNorAdvertises)
{
    SKIP_WITHOUT_LAB();
    LabNetwork lab(2, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();
    // Silent has every discovery path off, and only One sweeps.
    LabInstance two(lab, 2, options(QStringLiteral("Silent"), false, false, false));
    ASSERT_TRUE(two.waitUntilReady(kReadyMs)) << two.output().toStdString();
    LabInstance one(lab, 1, options(QStringLiteral("One"), false, false, true));
    ASSERT_TRUE(one.waitUntilReady(kReadyMs)) << one.output().toStdString();

    ASSERT_TRUE(one.waitForLine(discovered(QStringLiteral("Silent"), 2), kSweepMs)) << one.output().toStdString();
    EXPECT_FALSE(one.hasLine(QStringLiteral("[UDP] Announcement from")));
    EXPECT_FALSE(one.hasLine(QStringLiteral("[mDNS] Verified")));
    // Silent never announced or advertised, so the listing on One can only have come from the
    // sweep.
    EXPECT_FALSE(two.hasLine(QStringLiteral("[UDP] Announcement to")));
    EXPECT_FALSE(two.hasLine(QStringLiteral("[mDNS] Advertising")));
}

TEST(DiscoveryLab, ImpostorClaimingAnotherDevicesFingerprintIsNeverListed)
{
    SKIP_WITHOUT_LAB();
    // Three hosts: the victim, the impostor and One, which listens by both UDP and mDNS and does
    // not sweep.
    LabNetwork lab(3, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();
    LabInstance victim(lab, 2, options(QStringLiteral("Victim"), false, false, false));
    LabInstance impostor(lab, 3, options(QStringLiteral("Impostor"), false, false, false));
    LabInstance one(lab, 1, options(QStringLiteral("One"), true, true, false));
    ASSERT_TRUE(victim.waitUntilReady(kReadyMs)) << victim.output().toStdString();
    ASSERT_TRUE(impostor.waitUntilReady(kReadyMs)) << impostor.output().toStdString();
    ASSERT_TRUE(one.waitUntilReady(kReadyMs)) << one.output().toStdString();

    // The impostor's host announces and advertises the victim's fingerprint with the
    // impostor's own server behind it.
    sendFrom(lab, 3, announcementPayload(victim.fingerprint(), 41286));
    // Publishes an mDNS record on host 3 under the victim's name and fingerprint, pointing at the
    // impostor's address; the returned process is stopped at the end of the test.
    auto record = lab.start(3, QStringLiteral("avahi-publish"),
        {QStringLiteral("-s"), QStringLiteral("Victim"), QStringLiteral("_velkor-couchctl._tcp"), QStringLiteral("41286"),
            QStringLiteral("v=Q10"), QStringLiteral("fp=") + victim.fingerprint(),
            QStringLiteral("ip4=") + LabNetwork::addressOf(3)});
    ASSERT_TRUE(one.waitForLine(QStringLiteral("[UDP] Announcement from 10.77.0.13; TCP endpoint 10.77.0.13:41286"),
        kListMs)) << one.output().toStdString();
    // One reaches the endpoint and then rejects it, since the server there is not the victim.
    ASSERT_TRUE(one.waitForLine(QStringLiteral("[mDNS] Could not verify any endpoint for Victim in 10.77.0.13:41286"),
        kListMs)) << one.output().toStdString();
    // Leaves time for a late listing to show up before checking that none happened.
    QTest::qWait(kQuietMs);
    EXPECT_FALSE(one.hasLine(QStringLiteral("[TCP] Discovered"))) << one.output().toStdString();
    EXPECT_FALSE(one.hasLine(QStringLiteral("[TCP] Updated"))) << one.output().toStdString();
    // Ends the publisher and waits up to 2 s for it to finish.
    record->terminate();
    record->waitForFinished(2000);
}

TEST(DiscoveryLab, TheAppsStartAnnouncesThreeTimesAndSweepsTheConfiguredRange)
{
    SKIP_WITHOUT_LAB();
    LabNetwork lab(3, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();
    LabInstance listener(lab, 2, options(QStringLiteral("Listener"), false, true, false));
    LabInstance silent(lab, 3, options(QStringLiteral("Silent"), false, false, false));
    ASSERT_TRUE(listener.waitUntilReady(kReadyMs)) << listener.output().toStdString();
    ASSERT_TRUE(silent.waitUntilReady(kReadyMs)) << silent.output().toStdString();

    // Started the way the home page starts it, not by the peer's own scan.
    QStringList start = options(QStringLiteral("One"), false, true, true);
    start << QStringLiteral("--range") << QStringLiteral("10.77.0.13-13") << QStringLiteral("--start")
          << QStringLiteral("app");
    LabInstance one(lab, 1, start);
    // One gets no waitUntilReady; listing Silent already shows it is up.
    ASSERT_TRUE(one.waitForLine(discovered(QStringLiteral("Silent"), 3), kListMs)) << one.output().toStdString();
    const QString announced = QStringLiteral("[UDP] Announcement from 10.77.0.11; TCP endpoint 10.77.0.11:41286");
    // filter counts every line holding the text, so at least three announcements from One must
    // have arrived at the listener.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.lines().filter(announced).size() >= 3; }, kListMs))
        << listener.output().toStdString();
    // SCANNED marks the end of the sweep of the configured range.
    EXPECT_TRUE(one.waitForLine(QStringLiteral("SCANNED"), kListMs)) << one.output().toStdString();
}

TEST(DiscoveryLab, NetworkChangeRestartsDiscovery)
{
    SKIP_WITHOUT_LAB();
    LabNetwork lab(1, true);
    ASSERT_TRUE(lab.isUp()) << lab.error().toStdString();
    LabInstance one(lab, 1, options(QStringLiteral("One"), true, true, false));
    ASSERT_TRUE(one.waitUntilReady(kReadyMs)) << one.output().toStdString();
    // Waits until the first discovery round has ended, so its lines come before the count taken
    // next.
    ASSERT_TRUE(one.waitForLine(QStringLiteral("SCANNED"), kListMs)) << one.output().toStdString();
    const qsizetype before = one.lines().size();

    // A second address on eth0 changes the host's network, which is what the peer has to react to.
    ASSERT_TRUE(lab.run(1, QStringLiteral("ip"),
        {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.77.0.111/24"), QStringLiteral("dev"),
            QStringLiteral("eth0")}));
    ASSERT_TRUE(one.waitForLine(QStringLiteral("[UDP] Restarting multicast listener on 41286 via eth0"), kListMs))
        << one.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Only lines logged after the change count, since the first advertisement is already in
        // the output.
        const QStringList after = one.lines().mid(before);
        // Exactly one stop and one new advertisement, so the change restarts mDNS once and not
        // repeatedly.
        return after.filter(QStringLiteral("[mDNS] Stopped advertising \"One\"")).size() == 1
            && after.filter(QStringLiteral("[mDNS] Advertising \"One\"")).size() == 1;
    }, kListMs)) << one.output().toStdString();
}

} // namespace
} // namespace couchwave
