#include "ui/devices/device_screens_fixture.h"

#include "net/api_route.h"
#include "protocol/tls_test_peer.h"
#include "support/test_identities.h"
#include "ui/devices/app_pairing_decision.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using Notice = test::FakePairingSurface::Notice;
using test::clickItem;
using test::findItem;
using test::settle;
using test::waitFor;

QCoro::Task<void> storeIn(FavoriteDevicesNotifier* favorites, FavoriteDevice device)
{
    auto saving = favorites->save(std::move(device));
    co_await saving;
}

// The phone asks the desk to pair over the real pair route; the desk's window shows the
// pairing page through its navigator.
class PairingRequestPage : public test::PairingScreensTest
{
protected:
    void SetUp() override
    {
        PairingScreensTest::SetUp();
        desk.devices.setPairingDecision(&decision);
        desk.devices.setShowMainWindow({});
    }
    void TearDown() override
    {
        desk.devices.setPairingDecision(nullptr);
        PairingScreensTest::TearDown();
    }

    // Sends the request and waits for the page.
    void ask()
    {
        request = settle(phone.commands.requestPairing(desk.asPeer(), false), &answered);
        // Faded in, so a click reaches it.
        ASSERT_TRUE(topRouteIs("pairingRequestPage", [this](QObject* top) {
            page = top;
            return top->property("opacity").toDouble() == 1.0;
        }));
    }

    // "Advanced": waits for the permission editor over the page.
    void openEditor()
    {
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("advancedButton")));
        ASSERT_TRUE(topRouteIs("permissionEditorDialog", [](QObject* top) { return top->property("opened").toBool(); }));
    }

    int windowShown = 0;
    AppPairingDecision decision{ui.navigator,
        [this](FavoriteDevice device) { return storeIn(&desk.favorites, std::move(device)); },
        ui.notices, ui.texts,
        PermissionEditorSystem{true, QStringLiteral("Linux")}, [this] { ++windowShown; }};
    QCoro::Task<void> request;
    bool answered = false;
    QPointer<QObject> page;
};

TEST_F(PairingRequestPage, ApprovingStoresTheRequesterAndPairsBothSides)
{
    ask();
    EXPECT_EQ(windowShown, 1);
    EXPECT_EQ(findItem(root.window, QStringLiteral("pairingHeading"))->property("text").toString(),
        QStringLiteral("Pair with this device?"));
    EXPECT_EQ(findItem(root.window, QStringLiteral("pairingName"))->property("text").toString(), QStringLiteral("Phone"));
    EXPECT_EQ(findItem(root.window, QStringLiteral("pairingAddress"))->property("text").toString(),
        QStringLiteral("127.0.0.1"));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("approveButton")));
    ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Paired with Desk"), false}));
    const std::optional<FavoriteDevice> atDesk = desk.recordOf(phone);
    const std::optional<FavoriteDevice> atPhone = phone.recordOf(desk);
    ASSERT_TRUE(atDesk && atPhone);
    EXPECT_EQ(atDesk->pairId, atPhone->id);
    EXPECT_EQ(ui.notices.message(), QStringLiteral("Paired with Phone"));
}

// However the page goes, the phone hears "declined" at once, not when the route's
// time runs out, and the desk keeps no record.
TEST_F(PairingRequestPage, LeavingThePageAnyWayDeclinesAtOnce)
{
    const std::vector<std::pair<const char*, std::function<void(QQuickWindow*)>>> ways{
        {"Decline", [](QQuickWindow* w) { ASSERT_TRUE(clickItem(w, QStringLiteral("declineButton"))); }},
        {"back", [](QQuickWindow* w) { ASSERT_TRUE(clickItem(w, QStringLiteral("backButton"))); }},
        {"Escape", [](QQuickWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"the window going", [&](QQuickWindow*) { ui.navigator.popToRoot(); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        answered = false;
        phone.surface.notices.clear();
        ask();
        leave(root.window);
        ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
        EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Desk: Pairing request declined"), true}));
        EXPECT_FALSE(desk.recordOf(phone));
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
}

// What "Advanced" answers is what "Approve" stores; "Cancel" changes nothing.
TEST_F(PairingRequestPage, ApprovingStoresTheGrantsAsEditedUnderAdvanced)
{
    const std::vector<std::pair<const char*, bool>> cases{{"OK after unticking Volume", false}, {"Cancel", true}};
    for (const auto& [how, volume] : cases) {
        SCOPED_TRACE(how);
        answered = false;
        // Each round asks as a device the desk has not paired yet: all grants on.
        test::runTask(desk.favorites.remove(phone.fingerprint()));
        ask();
        openEditor();
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("grant_allowVolume")));
        ASSERT_TRUE(clickItem(root.window, volume ? QStringLiteral("cancelButton") : QStringLiteral("okButton")));
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 1; }));
        EXPECT_EQ(findItem(root.window, QStringLiteral("pairingName"))->property("text").toString(),
            QStringLiteral("Phone"));

        ASSERT_TRUE(clickItem(root.window, QStringLiteral("approveButton")));
        ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
        EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Paired with Desk"), false}));
        const std::optional<FavoriteDevice> atDesk = desk.recordOf(phone);
        ASSERT_TRUE(atDesk);
        const Grants expected{.volume = volume};
        EXPECT_EQ(atDesk->allow, expected);
    }
}

// The editor belongs to the page: when the page goes under it, both go and the phone
// hears "declined".
TEST_F(PairingRequestPage, ThePageGoingWithTheEditorOpenDeclines)
{
    ask();
    openEditor();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("grant_allowVolume")));
    ui.navigator.cancel(page);
    ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
    EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Desk: Pairing request declined"), true}));
    EXPECT_FALSE(desk.recordOf(phone));
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
}

// A requester that hangs up while its page is open withdraws the request: the page goes
// without an answer, the desk's user hears of it, and the next requester gets a page of its
// own instead of "Blocked by another session".
TEST_F(PairingRequestPage, ARequesterThatHangsUpWithdrawsItsRequest)
{
    RegisterDto phoneInfo;
    phoneInfo.alias = QStringLiteral("Phone");
    phoneInfo.deviceType = DeviceType::linux;
    phoneInfo.fingerprint = phone.fingerprint();
    phoneInfo.port = phone.port();
    phoneInfo.version = QStringLiteral("Q10");
    const QByteArray body = toJsonBytes(PairDto{phoneInfo, QStringLiteral("0123456789abcdef0123456789abcdef")});
    const QByteArray requestBytes = "POST " + apiPath(ApiRoute::pair).toLatin1()
        + " HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        test::RawTlsConnection requester;
        ASSERT_TRUE(test::runTask(requester.open(quint16(desk.port()), QHostAddress::LocalHost,
            test::testIdentity(QStringLiteral("beta")))));
        requester.socket()->write(requestBytes);
        ASSERT_TRUE(topRouteIs("pairingRequestPage"));
        requester.socket()->abort();
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
        EXPECT_EQ(ui.notices.message(), QStringLiteral("Phone: Pairing request declined"));
        EXPECT_FALSE(desk.recordOf(phone));
    }

    // The phone's own client now gets its page, and its answer.
    ask();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("approveButton")));
    ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
    EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Paired with Desk"), false}));
    EXPECT_TRUE(desk.recordOf(phone));
}

} // namespace
} // namespace couchwave
