// What a paired peer on another host sees when this device's user changes its port or its
// name on the screens: both instances run the application's view tree (window hidden) and
// change settings through the screens' own models.
#include "lab_instance.h"
#include "lab_network.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::LabInstance;
using test::LabNetwork;

// Start-up makes a TLS identity; a server restart waits for its readiness probe and mDNS
// for the daemon's announcement.
constexpr int kReadyMs = 30'000;
constexpr int kFlowMs = 30'000;

const QString kOneAt = LabNetwork::addressOf(1);

QStringList windowPeer(const QString& name)
{
    return {QStringLiteral("--name"), name, QStringLiteral("--start"), QStringLiteral("window")};
}

QString unavailableReason()
{
    return LabNetwork::unavailableReason({QStringLiteral("avahi-daemon")});
}

std::string outputs(const LabInstance& one, const LabInstance& two)
{
    return ("--- One\n" + one.output() + "\n--- Two\n" + two.output()).toStdString();
}

// Two hosts with the defaults (mDNS and announcements on): One, and Two, which has paired
// with One through a real pairing request that One's pairing page approved.
class ScreensLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        lab = std::make_unique<LabNetwork>(2, true);
        ASSERT_TRUE(lab->isUp()) << lab->error().toStdString();
        one = std::make_unique<LabInstance>(*lab, 1, windowPeer(QStringLiteral("One")));
        two = std::make_unique<LabInstance>(*lab, 2, windowPeer(QStringLiteral("Two")));
        ASSERT_TRUE(one->waitUntilReady(kReadyMs)) << outputs(*one, *two);
        ASSERT_TRUE(two->waitUntilReady(kReadyMs)) << outputs(*one, *two);
        ASSERT_TRUE(two->waitForLine(QStringLiteral("NEARBY [One@%1:41286]").arg(kOneAt), kFlowMs))
            << outputs(*one, *two);
        two->send(QStringLiteral("pair ") + one->fingerprint());
        ASSERT_TRUE(two->waitForLine(QStringLiteral("PAIRED [One@%1:41286]").arg(kOneAt), kFlowMs))
            << outputs(*one, *two);
    }

    // Runs the peer's next scan, then waits until its lists are `nearby` and `paired`.
    void expectPeerListsAfterItsScan(const QString& nearby, const QString& paired)
    {
        const qsizetype scans = two->lines().filter(QStringLiteral("DONE scan")).size();
        two->send(QStringLiteral("scan"));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return two->lines().filter(QStringLiteral("DONE scan")).size() > scans
                && two->lastLine(QStringLiteral("NEARBY ")) == nearby
                && two->lastLine(QStringLiteral("PAIRED ")) == paired;
        }, kFlowMs)) << outputs(*one, *two);
    }

    std::unique_ptr<LabNetwork> lab;
    std::unique_ptr<LabInstance> one;
    std::unique_ptr<LabInstance> two;
};

TEST_F(ScreensLab, ANewPortInTheNetworkDialogMovesTheServerAndThePairedPeerFollows)
{
    constexpr int kNewPort = 41300;
    one->send(QStringLiteral("port %1").arg(kNewPort));
    ASSERT_TRUE(one->waitForLine(QStringLiteral("DONE port"), kFlowMs)) << outputs(*one, *two);
    EXPECT_TRUE(one->hasLine(QStringLiteral("Server started. (Port: %1").arg(kNewPort))) << outputs(*one, *two);

    expectPeerListsAfterItsScan(QStringLiteral("NEARBY [One@%1:%2]").arg(kOneAt).arg(kNewPort),
        QStringLiteral("PAIRED [One@%1:%2]").arg(kOneAt).arg(kNewPort));
    // The peer's own browse follows the record to the new port, whether or not One's hello
    // told it first.
    EXPECT_TRUE(two->waitForLine(QStringLiteral("One at %1:%2").arg(kOneAt).arg(kNewPort), kFlowMs))
        << outputs(*one, *two);
}

TEST_F(ScreensLab, ARenameOnTheDevicesTabRestartsTheServerAndThePairedPeerShowsTheNewName)
{
    const QString renamed = QStringLiteral("Living room");
    one->send(QStringLiteral("rename ") + renamed);
    ASSERT_TRUE(one->waitForLine(QStringLiteral("DONE rename"), kFlowMs)) << outputs(*one, *two);
    EXPECT_TRUE(one->hasLine(QStringLiteral("[mDNS] Advertising \"%1\"").arg(renamed))) << outputs(*one, *two);

    expectPeerListsAfterItsScan(QStringLiteral("NEARBY [%1@%2:41286]").arg(renamed, kOneAt),
        QStringLiteral("PAIRED [%1@%2:41286]").arg(renamed, kOneAt));
    EXPECT_EQ(two->lastLine(QStringLiteral("DEVICES TAB ")), QStringLiteral("DEVICES TAB [%1]").arg(renamed))
        << outputs(*one, *two);
}

} // namespace
} // namespace couchwave
