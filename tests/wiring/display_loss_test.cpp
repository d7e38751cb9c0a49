#include "core/settings_state.h"
#include "discovery/announcement.h"

#include "support/couchwave_on_display.h"
#include "support/x11_session.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdio>

namespace couchwave {
namespace {

constexpr int kStartLimitMs = 60'000;
constexpr int kEndLimitMs = 10'000;

QJsonObject storedPreferences(const test::CouchwaveOnDisplay& app)
{
    QFile file(app.configPath() + QStringLiteral("/couchwave/preferences.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The X server goes away under a running instance (a crash, a session that ends without
// asking the programs to quit): Qt ends the process at once, and nearby devices still hear,
// at a listener on loopback, that it left.
TEST(DisplayLoss, AnXServerKilledUnderTheAppStillSendsTheExitAnnouncement)
{
    std::unique_ptr<test::X11Session> session = test::X11Session::start(false);
    if (!session)
        GTEST_SKIP() << test::X11Session::lastError().toStdString();
    test::CouchwaveOnDisplay app(*session, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();
    const QJsonObject stored = storedPreferences(app);
    const QString fingerprint = stored.value(QStringLiteral("fingerprint")).toString();
    ASSERT_EQ(fingerprint.size(), 40);

    // Announcements go to the server's port on the default group.
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::AnyIPv4, quint16(stored.value(QStringLiteral("port")).toInt()),
        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(listener.joinMulticastGroup(QHostAddress(QString::fromLatin1(kDefaultMulticastGroup)),
        QNetworkInterface::interfaceFromName(QStringLiteral("lo"))));
    int exits = 0;
    QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
        while (listener.hasPendingDatagrams()) {
            const Announcement heard = parseAnnouncement(listener.receiveDatagram().data());
            if (heard.kind == Announcement::Kind::exit && heard.fingerprint == fingerprint)
                ++exits;
        }
    });

    session->killServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.process().state() == QProcess::NotRunning; }, kEndLimitMs))
        << app.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return exits == 1; }, kEndLimitMs)) << app.output().toStdString();
    std::printf("exit code %d after the X server went\n", app.process().exitCode());
}

} // namespace
} // namespace couchwave
