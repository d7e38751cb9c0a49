/*
 * Tests MdnsVerifier against FakeMdnsRegistry, whose attempts, sightings and losses record what
 * the verifier asked of it. A resolved record is skipped if it carries this device's fingerprint
 * or another version. Otherwise its candidates are ranked and handshaken in order until one
 * returns the advertised fingerprint, which gives the record an endpoint. verify and onServiceLost
 * carry the generation of the browse they came from, and restart() makes earlier generations count
 * for nothing.
 */
#include "discovery/mdns_verifier.h"

#include "core/network_log_notifier.h"
#include "fake_mdns_registry.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// kOwn is this device's fingerprint in the registry; kPeer is the one each record advertises.
const QString kOwn = QStringLiteral("0000000000000000000000000000000000000000");
const QString kPeer = QStringLiteral("abcdefabcdefabcdefabcdefabcdefabcdefabcd");

Device deviceAt(const QString& ip, int port, const QString& fp = kPeer)
{
    Device d;
    d.ip = ip;
    d.port = port;
    d.fingerprint = fp;
    d.alias = QStringLiteral("Den");
    return d;
}

// Every record is named "Den" at port 41286. `addresses` are the addresses the responder resolved,
// as opposed to the ip4 attribute.
ResolvedService record(QMap<QString, QString> attributes, QStringList addresses = {})
{
    return ResolvedService{QStringLiteral("Den"), 41286, std::move(attributes), std::move(addresses)};
}

class MdnsVerification : public testing::Test
{
protected:
    test::FakeClock clock;
    NetworkLogNotifier log{clock};
    // These local addresses match the record test, so candidates rank and score the same way here.
    test::FakeMdnsRegistry registry{kOwn, QStringLiteral("Here"), {QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.7")}};
    MdnsVerifier verifier{registry, registry.network, registry.own, log};

    QStringList lines() const
    {
        QStringList out;
        for (const LogEntry& e : log.state())
            out.append(e.log);
        return out;
    }
    // Uses the current generation, as a resolution during the running browse would.
    void verify(ResolvedService service) { runTask(verifier.verify(std::move(service), verifier.generation())); }
};

TEST_F(MdnsVerification, OwnRecordAndForeignVersionsAreNeverProbed)
{
    // The own fingerprint in upper case is still recognised. Version "X1" is skipped too, while a
    // record with no "v" at all is probed.
    verify(record({{QStringLiteral("v"), QStringLiteral("Q10")}, {QStringLiteral("fp"), kOwn.toUpper()}},
        {QStringLiteral("10.0.0.9")}));
    verify(record({{QStringLiteral("v"), QStringLiteral("X1")}, {QStringLiteral("fp"), kPeer}}, {QStringLiteral("10.0.0.9")}));
    EXPECT_TRUE(registry.attempts.isEmpty());
    verify(record({{QStringLiteral("fp"), kPeer}}, {QStringLiteral("10.0.0.9")}));
    EXPECT_EQ(registry.attempts, QStringList{QStringLiteral("10.0.0.9:41286 ") + kPeer});
}

TEST_F(MdnsVerification, CandidatesAreTriedBestFirstUntilOneProvesTheFingerprint)
{
    registry.answers.insert(QStringLiteral("10.0.0.9"), deviceAt(QStringLiteral("10.0.0.9"), 41286));
    verify(record({{QStringLiteral("v"), QStringLiteral("Q10")}, {QStringLiteral("fp"), kPeer},
        {QStringLiteral("ip4"), QStringLiteral("10.0.0.9, 192.168.1.20,172.20.0.3")}}));
    EXPECT_EQ(registry.attempts, (QStringList{QStringLiteral("192.168.1.20:41286 ") + kPeer,
        QStringLiteral("10.0.0.9:41286 ") + kPeer}));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("[mDNS] Verified Den at 10.0.0.9:41286")});
    EXPECT_EQ(registry.sightings, QStringList{kPeer});
    ASSERT_TRUE(verifier.endpoint(QStringLiteral("Den")));
    EXPECT_EQ(verifier.endpoint(QStringLiteral("Den"))->ip, QStringLiteral("10.0.0.9"));
}

TEST_F(MdnsVerification, UnverifiedRecordGetsNoEndpoint)
{
    verify(record({{QStringLiteral("fp"), kPeer}, {QStringLiteral("ip4"), QStringLiteral("10.0.0.9,192.168.1.20")}}));
    // The candidates are listed in the order they were tried, each with the advertised port.
    EXPECT_EQ(lines(), QStringList{QStringLiteral(
        "[mDNS] Could not verify any endpoint for Den in 192.168.1.20:41286,10.0.0.9:41286")});
    EXPECT_FALSE(verifier.endpoint(QStringLiteral("Den")));
    EXPECT_TRUE(registry.sightings.isEmpty());
}

TEST_F(MdnsVerification, ListedDeviceAtACandidateIsUsedWithoutARequest)
{
    // A device already listed at a candidate address with the same fingerprint, compared without
    // regard to case, is accepted without any handshake.
    registry.listed = deviceAt(QStringLiteral("192.168.1.20"), 41286);
    verify(record({{QStringLiteral("fp"), kPeer.toUpper()}, {QStringLiteral("ip4"), QStringLiteral("192.168.1.20")}}));
    EXPECT_TRUE(registry.attempts.isEmpty());
    EXPECT_EQ(lines(), QStringList{QStringLiteral("[mDNS] Using known endpoint Den at 192.168.1.20:41286")});
}

TEST_F(MdnsVerification, AnsweredPortWinsOverTheAdvertisedOne)
{
    // The handshake reports port 5000; the verifier logs the mismatch and keeps the reported port.
    registry.answers.insert(QStringLiteral("10.0.0.9"), deviceAt(QStringLiteral("10.0.0.9"), 5000));
    verify(record({{QStringLiteral("fp"), kPeer}}, {QStringLiteral("10.0.0.9")}));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("[mDNS] Den advertised port 41286, but reported 5000"),
        QStringLiteral("[mDNS] Verified Den at 10.0.0.9:5000")}));
    EXPECT_EQ(verifier.endpoint(QStringLiteral("Den"))->port, 5000);
}

TEST_F(MdnsVerification, LossCountsOnlyForTheCurrentBrowse)
{
    registry.answers.insert(QStringLiteral("10.0.0.9"), deviceAt(QStringLiteral("10.0.0.9"), 41286));
    verify(record({{QStringLiteral("fp"), kPeer}}, {QStringLiteral("10.0.0.9")}));
    const quint64 before = verifier.generation();
    // After restart() the old generation is stale, so this loss is ignored even though Den was
    // verified.
    verifier.restart();
    verifier.onServiceLost(QStringLiteral("Den"), before);
    EXPECT_TRUE(registry.losses.isEmpty());

    verify(record({{QStringLiteral("fp"), kPeer}}, {QStringLiteral("10.0.0.9")}));
    verifier.onServiceLost(QStringLiteral("Den"), verifier.generation());
    EXPECT_EQ(registry.losses, QStringList{kPeer + QStringLiteral(" 10.0.0.9:41286")});
    EXPECT_EQ(lines().last(), QStringLiteral("[mDNS] Lost Den at 10.0.0.9"));
    // A second loss for a record already lost reports nothing more.
    verifier.onServiceLost(QStringLiteral("Den"), verifier.generation());
    EXPECT_EQ(registry.losses.size(), 1);
}

TEST_F(MdnsVerification, ResolutionOfAnEarlierBrowseChangesNothing)
{
    registry.answers.insert(QStringLiteral("10.0.0.9"), deviceAt(QStringLiteral("10.0.0.9"), 41286));
    const quint64 before = verifier.generation();
    verifier.restart();
    // The resolution carries the generation from before restart(), so it makes no attempt and
    // stores no endpoint.
    runTask(verifier.verify(record({{QStringLiteral("fp"), kPeer}}, {QStringLiteral("10.0.0.9")}), before));
    EXPECT_TRUE(registry.attempts.isEmpty());
    EXPECT_FALSE(verifier.endpoint(QStringLiteral("Den")));
}

} // namespace
} // namespace couchwave
