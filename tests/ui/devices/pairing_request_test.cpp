#include "ui/devices/device_screens_fixture.h"

#include "net/api_route.h"
#include "protocol/tls_test_peer.h"
#include "support/case_name.h"
#include "support/test_identities.h"
#include "ui/devices/app_pairing_decision.h"
#include "ui/shell/top_layer_guard.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <QAccessible>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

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

    QQuickItem* item(const char* name) { return findItem(root.window, QString::fromLatin1(name)); }
    bool focused(const char* name)
    {
        return waitFor([&] {
            QQuickItem* found = item(name);
            return found && found->hasActiveFocus();
        });
    }
    // A menu of the window's own, open, as a page's menu button opens it.
    QObject* openMenu()
    {
        QQmlComponent component(qmlEngine(root.window));
        component.setData("import QtQuick.Controls\nMenu { objectName: \"testMenu\"\n"
                          "MenuItem { text: \"One\" }\nMenuItem { text: \"Two\" } }",
            QUrl());
        menu.reset(component.create());
        EXPECT_TRUE(menu) << component.errorString().toStdString();
        menu->setProperty("parent", QVariant::fromValue(root.window->contentItem()));
        QMetaObject::invokeMethod(menu.get(), "open");
        return menu.get();
    }

    int windowShown = 0;
    std::unique_ptr<QObject> menu;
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

// A requester of its own over raw TLS, with the phone's identity, whose pair request the
// desk shows.
class RawRequester
{
public:
    explicit RawRequester(const test::DeviceCore& phone)
    {
        RegisterDto phoneInfo;
        phoneInfo.alias = QStringLiteral("Phone");
        phoneInfo.deviceType = DeviceType::linux;
        phoneInfo.fingerprint = phone.fingerprint();
        phoneInfo.port = phone.port();
        phoneInfo.version = QStringLiteral("Q10");
        const QByteArray body = toJsonBytes(PairDto{phoneInfo, QStringLiteral("0123456789abcdef0123456789abcdef")});
        m_request = "POST " + apiPath(ApiRoute::pair).toLatin1()
            + " HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    bool ask(int port)
    {
        if (!test::runTask(m_connection.open(quint16(port), QHostAddress::LocalHost, test::testIdentity(QStringLiteral("beta")))))
            return false;
        m_connection.socket()->write(m_request);
        return true;
    }
    QSslSocket* socket() const { return m_connection.socket(); }
    // Waits until everything written has gone out, or the desk closed the connection.
    bool flushed() const
    {
        return waitFor([this] {
            return socket()->state() != QAbstractSocket::ConnectedState
                || (socket()->bytesToWrite() == 0 && socket()->encryptedBytesToWrite() == 0);
        });
    }

private:
    test::RawTlsConnection m_connection;
    QByteArray m_request;
};

// How a requester leaves while its page is open.
struct LeaveCase
{
    const char* name;
    enum class Way { hangUp, fillTheBufferThenHangUp, hangUpAtTheMomentOfApprove } way;
};

class PairingRequestLeft : public PairingRequestPage, public ::testing::WithParamInterface<LeaveCase>
{
};

// A requester that goes while its page is open withdraws the request: the page goes without
// an answer, nothing is stored (an Approve that comes after the hang-up finds the request
// over), the desk's user hears of it, and the next requester gets a page of its own instead
// of "Blocked by another session".
TEST_P(PairingRequestLeft, FreesTheSlotAtOnceStoresNothingAndTheNextRequesterIsAsked)
{
    RawRequester requester(phone);
    ASSERT_TRUE(requester.ask(desk.port()));
    ASSERT_TRUE(topRouteIs("pairingRequestPage", [this](QObject* top) {
        page = top;
        return true;
    }));
    const QPointer<PairingRequestModel> model = page->property("model").value<PairingRequestModel*>();
    ASSERT_TRUE(model);
    const std::shared_ptr<PairingAnswer> answer = desk.server.state()->pairResponseHandler;

    switch (GetParam().way) {
    case LeaveCase::Way::hangUp:
        requester.socket()->abort();
        break;
    case LeaveCase::Way::fillTheBufferThenHangUp: {
        // Far more than the desk's read buffer: its reading stops long before the hang-up.
        QByteArray more;
        while (more.size() < 4 * 1024 * 1024)
            more += "GET /velkor/remote/info HTTP/1.1\r\nHost: desk\r\n\r\n";
        requester.socket()->write(more);
        requester.flushed();
        requester.socket()->abort();
        break;
    }
    case LeaveCase::Way::hangUpAtTheMomentOfApprove:
        // The desk has seen the hang-up; the page has not gone yet when Approve comes.
        requester.socket()->abort();
        while (answer->isOpen())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(model);
        model->approve();
        break;
    }
    // Well before the 300 s a request without an answer would wait.
    ASSERT_TRUE(waitFor([&] { return !desk.server.state()->pairResponseHandler; }, 5'000));
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    EXPECT_FALSE(desk.recordOf(phone));
    EXPECT_EQ(ui.notices.message(), QStringLiteral("Phone: Pairing request declined"));
    EXPECT_FALSE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Approved pairing with Phone, 127.0.0.1")));
    EXPECT_FALSE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Declined pairing with Phone, 127.0.0.1")));

    // The phone's own client now gets its page, and its answer.
    ask();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("approveButton")));
    ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
    EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Paired with Desk"), false}));
    EXPECT_TRUE(desk.recordOf(phone));
}

INSTANTIATE_TEST_SUITE_P(Ways, PairingRequestLeft,
    ::testing::Values(LeaveCase{"HangsUp", LeaveCase::Way::hangUp},
        LeaveCase{"FillsTheBufferThenHangsUp", LeaveCase::Way::fillTheBufferThenHangUp},
        LeaveCase{"HangsUpAtTheMomentOfApprove", LeaveCase::Way::hangUpAtTheMomentOfApprove}),
    test::NamedCase());

// Approve that comes first decides, though the requester hangs up while the record is
// stored: the pairing is stored, logged and shown as made, all three alike.
TEST_F(PairingRequestPage, AnApprovalBeforeTheHangUpPairsWholly)
{
    RawRequester requester(phone);
    ASSERT_TRUE(requester.ask(desk.port()));
    ASSERT_TRUE(topRouteIs("pairingRequestPage"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("approveButton")));
    requester.socket()->abort();
    ASSERT_TRUE(waitFor([&] { return !desk.server.state()->pairResponseHandler; }, 5'000));
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    EXPECT_TRUE(desk.recordOf(phone));
    EXPECT_EQ(ui.notices.message(), QStringLiteral("Paired with Phone"));
    EXPECT_TRUE(test::hasLogLine(desk.networkLog, QStringLiteral("[TCP] Approved pairing with Phone, 127.0.0.1")));
}

// A requester that asks and hangs up before its page could show brings no window forward
// and leaves no notice; one that withdraws again and again once its page showed leaves one.
TEST_F(PairingRequestPage, WithdrawalsRaiseNothingBeforeThePageAndLeaveOneNoticeARequester)
{
    {
        RawRequester requester(phone);
        ASSERT_TRUE(requester.ask(desk.port()));
        // The desk has read the request (the route has logged it) when the requester goes.
        ASSERT_TRUE(waitFor([&] {
            const QList<LogEntry> lines = desk.networkLog.state();
            return std::any_of(lines.begin(), lines.end(), [](const LogEntry& entry) {
                return entry.log.startsWith(QStringLiteral("[TCP] Received /PAIR from Phone"));
            });
        }));
        requester.socket()->disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return !desk.server.state()->pairResponseHandler; }, 5'000));
    }
    EXPECT_EQ(windowShown, 0);
    EXPECT_FALSE(ui.notices.shown());
    EXPECT_EQ(ui.navigator.openRoutes(), 0);

    // Each notice posted, not its going away once its time is up.
    QStringList posted;
    QObject::connect(&ui.notices, &SnackbarService::currentChanged, &ui.notices, [&] {
        if (ui.notices.shown())
            posted.append(ui.notices.message());
    });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RawRequester requester(phone);
        ASSERT_TRUE(requester.ask(desk.port()));
        ASSERT_TRUE(topRouteIs("pairingRequestPage"));
        requester.socket()->abort();
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    EXPECT_EQ(windowShown, 3);
    EXPECT_EQ(posted, QStringList{QStringLiteral("Phone: Pairing request declined")});
}

// Whatever the user has open when a request comes, the page comes above it and takes the
// focus. The first Escape was meant for what was open: it answers nothing, and the keys work on
// the page from then on. Once the page has gone, the focus is back where it was, and one Escape
// closes what was open.
TEST_F(PairingRequestPage, ComesAboveWhatIsOpenAndTheKeyMeantForThatAnswersNothing)
{
    std::shared_ptr<test::PendingRoute> beneath;
    const std::vector<std::pair<const char*, std::function<QObject*()>>> overlays{
        {"a sheet", [&] {
             beneath = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")),
                 {{QStringLiteral("title"), QStringLiteral("Server Failure")},
                     {QStringLiteral("buttonLabel"), QStringLiteral("Restart Server")}});
             return ui.navigator.topRoute();
         }},
        {"a text dialog", [&] {
             beneath = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("TextInputDialog")),
                 {{QStringLiteral("title"), QStringLiteral("Device name")}});
             return ui.navigator.topRoute();
         }},
        {"a confirm dialog", [&] {
             beneath = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("ConfirmDialog")),
                 {{QStringLiteral("title"), QStringLiteral("Delete?")}});
             return ui.navigator.topRoute();
         }},
        {"a menu", [&] { return openMenu(); }},
    };
    for (const auto& [what, open] : overlays) {
        SCOPED_TRACE(what);
        answered = false;
        QPointer<QObject> overlay = open();
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(waitFor([&] { return overlay->property("opened").toBool(); }));
        QPointer<QQuickItem> had = root.window->activeFocusItem();
        ASSERT_TRUE(had && TopLayerGuard::inOverlay(had));

        ask();
        ASSERT_TRUE(focused("approveButton"));
        EXPECT_TRUE(TopLayerGuard::onTop(item("approveButton")));
        EXPECT_FALSE(TopLayerGuard::onTop(had));
        QTest::keyClick(root.window, Qt::Key_Escape);
        EXPECT_EQ(ui.navigator.topRoute(), page.data());
        QTest::keyClick(root.window, Qt::Key_Tab);
        EXPECT_TRUE(focused("declineButton"));
        EXPECT_TRUE(overlay->property("visible").toBool());

        ASSERT_TRUE(clickItem(root.window, QStringLiteral("declineButton")));
        ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
        EXPECT_EQ(phone.surface.notices.last(), (Notice{QStringLiteral("Desk: Pairing request declined"), true}));
        ASSERT_TRUE(waitFor([&] { return !page; }));
        ASSERT_TRUE(waitFor([&] { return had && had->hasActiveFocus(); }));
        QTest::keyClick(root.window, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !overlay || !overlay->property("visible").toBool(); }));
        EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
}

// What arrives beneath while the page is open (a notice, a dialog, a sheet coming back, a page
// such as the file browser, the window shown again by a second start) leaves the focus with
// the page; once it has gone, the focus goes to what arrived.
TEST_F(PairingRequestPage, WhatArrivesBeneathLeavesTheFocusWithThePage)
{
    std::shared_ptr<test::PendingRoute> arrived;
    QPointer<QObject> sheet;
    const std::vector<std::tuple<const char*, std::function<void()>, const char*>> arrivals{
        {"a notice", [&] { ui.notices.show(QStringLiteral("Command sent")); }, nullptr},
        {"a dialog", [&] {
             arrived = test::startRoute(ui.navigator, Route::dialog(QStringLiteral("TextInputDialog")),
                 {{QStringLiteral("title"), QStringLiteral("Open URL")}});
         }, "textField"},
        {"a sheet coming back", [&] { sheet->setProperty("steppedAside", false); }, "messageButton"},
        {"a page", [&] {
             arrived = test::startRoute(ui.navigator, Route::page(QStringLiteral("AboutPage")),
                 {{QStringLiteral("standalone"), true}});
         }, nullptr},
        {"the window shown again", [&] {
             root.window->show();
             root.window->requestActivate();
         }, nullptr},
    };
    for (const auto& [what, arrive, takesFocus] : arrivals) {
        SCOPED_TRACE(what);
        answered = false;
        if (std::string_view(what) == "a sheet coming back") {
            // A sheet that stepped aside for a page, as the remote panel does for the browser.
            arrived = test::startRoute(ui.navigator, Route::sheet(QStringLiteral("MessagePanel")),
                {{QStringLiteral("title"), QStringLiteral("Remote")}});
            sheet = ui.navigator.topRoute();
            ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
            sheet->setProperty("steppedAside", true);
            ASSERT_TRUE(waitFor([&] { return !sheet->property("visible").toBool(); }));
        }
        ask();
        ASSERT_TRUE(focused("approveButton"));
        arrive();
        QCoreApplication::processEvents();
        ASSERT_TRUE(focused("approveButton"));
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("declineButton")));
        ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
        ASSERT_TRUE(waitFor([&] { return !page; }));
        if (takesFocus) {
            EXPECT_TRUE(focused(takesFocus));
        }
        ui.navigator.popToRoot();
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
}

// "Advanced", then Escape in the editor: the focus is back on "Advanced", so the next Return
// opens the editor again rather than answering.
TEST_F(PairingRequestPage, TheFocusComesBackToAdvancedWhenTheEditorCloses)
{
    ask();
    openEditor();
    QTest::keyClick(root.window, Qt::Key_Escape);
    ASSERT_TRUE(topRouteIs("pairingRequestPage"));
    EXPECT_TRUE(focused("advancedButton"));
    QTest::keyClick(root.window, Qt::Key_Return);
    ASSERT_TRUE(topRouteIs("permissionEditorDialog"));
    EXPECT_FALSE(answered);
    ui.navigator.popToRoot();
    ASSERT_TRUE(waitFor([&] { return answered; }, 10'000));
}

// A name of 10 KB takes a few lines, cut, with the whole name as the label's description:
// Approve and Decline stay inside a 480 x 800 window, and above a notice at its bottom.
TEST_F(PairingRequestPage, ATenKilobyteNameLeavesApproveAndDeclineInTheWindow)
{
    root.window->resize(480, 800);
    ASSERT_TRUE(waitFor([&] { return root.window->width() == 480 && root.window->height() == 800; }));
    FavoriteDevice requester;
    requester.alias = QString(10 * 1024, QLatin1Char('W'));
    for (int i = 0; i < requester.alias.size(); i += 12)
        requester.alias[i] = QLatin1Char(' ');
    requester.ip = QStringLiteral("192.168.0.42");
    auto model = std::make_unique<PairingRequestModel>(requester, nullptr, nullptr, ui.notices, ui.texts, ui.navigator,
        PermissionEditorSystem{true, QStringLiteral("Linux")});
    auto shown = test::startRoute(ui.navigator,
        Route::page(QStringLiteral("PairingRequestPage")).withModel(std::move(model)).onTop());
    ASSERT_TRUE(topRouteIs("pairingRequestPage", [](QObject* top) { return top->property("opacity").toDouble() == 1.0; }));
    QQuickItem* name = item("pairingName");
    ASSERT_TRUE(name);
    EXPECT_LE(name->property("lineCount").toInt(), 3);
    EXPECT_TRUE(name->property("truncated").toBool());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(name);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->text(QAccessible::Description), requester.alias);
    const auto inside = [&](const QRectF& window) {
        return waitFor([&] {
            for (const char* button : {"approveButton", "declineButton"}) {
                QQuickItem* b = item(button);
                if (!b || !window.contains(b->mapRectToScene(QRectF(0, 0, b->width(), b->height()))))
                    return false;
            }
            return true;
        });
    };
    EXPECT_TRUE(inside(QRectF(0, 0, root.window->width(), root.window->height())));
    ui.notices.show(QStringLiteral("Command sent"));
    ASSERT_TRUE(waitFor([&] { return root.window->property("noticeBottomRoom").toReal() > 0; }));
    EXPECT_TRUE(inside(QRectF(0, 0, root.window->width(),
        root.window->height() - root.window->property("noticeBottomRoom").toReal())));
    ui.navigator.popToRoot();
    ASSERT_TRUE(waitFor([&] { return shown->done; }));
}

} // namespace
} // namespace couchwave
