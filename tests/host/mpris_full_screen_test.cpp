/*
 * Tests full-screen switching through a player's MPRIS root interface. A fake root object is
 * published in this process on a bus connection of its own. `MprisFullScreen::toggle` is then
 * given a process id. With this process's id and a player that offers the switch, each toggle
 * flips `Fullscreen` and reports true. With any other id, or with the switch not offered, it
 * reports nullopt and writes nothing.
 */
#include "mpris_full_screen.h"

#include "support/desktop_harness.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// The root interface of a player that may offer its own full-screen switch.
class FakePlayerRoot final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
    Q_PROPERTY(QString Identity READ identity)

public:
    explicit FakePlayerRoot(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {
    }

    // Read back as `CanSetFullscreen`; tests clear it to refuse the switch.
    bool offers = true;
    bool fullScreen = false;
    // Counts every write through the `Fullscreen` property, so a test can prove that no write
    // happened.
    int writes = 0;

    bool canSetFullscreen() const { return offers; }
    bool fullscreen() const { return fullScreen; }
    void setFullscreen(bool on)
    {
        ++writes;
        fullScreen = on;
    }
    QString identity() const { return QStringLiteral("Full-screen test player"); }
};

// The player runs in this process on a connection of its own, so its process id is ours.
class MprisFullScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(test::DesktopHarness::instance().start(test::DesktopHarness::SessionBus, &error))
            << error.toStdString();
        // A separately named connection, so the player's service is owned apart from the bus that
        // `MprisFullScreen` uses.
        m_playerBus = QDBusConnection::connectToBus(test::DesktopHarness::instance().sessionBusAddress(),
                                                    QStringLiteral("couchwave-fullscreen-player"));
        ASSERT_TRUE(m_playerBus.isConnected());
        // Parented to `m_player`, so the adaptor's properties are exported when `m_player` is
        // registered as an object.
        m_root = new FakePlayerRoot(&m_player);
        ASSERT_TRUE(m_playerBus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &m_player));
        ASSERT_TRUE(m_playerBus.registerService(QStringLiteral("org.mpris.MediaPlayer2.couchwave_fs")));
    }

    void TearDown() override
    {
        // Undoes the setup in reverse order, so each test starts with no leftover service of this
        // name.
        m_playerBus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.couchwave_fs"));
        m_playerBus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        QDBusConnection::disconnectFromBus(QStringLiteral("couchwave-fullscreen-player"));
    }

    QObject m_player;
    FakePlayerRoot* m_root = nullptr;
    // Starts unconnected; `SetUp` replaces it with the real connection.
    QDBusConnection m_playerBus{QString()};
};

TEST_F(MprisFullScreenTest, TogglesThePlayerOfTheWindowsProcess)
{
    MprisFullScreen mpris(test::DesktopHarness::instance().bus());
    const qint64 pid = QCoreApplication::applicationPid();
    // The first toggle turns full screen on and the second turns it off, and each reports true.
    EXPECT_EQ(test::runTask(mpris.toggle(pid)), std::optional<bool>(true));
    EXPECT_TRUE(m_root->fullScreen);
    EXPECT_EQ(test::runTask(mpris.toggle(pid)), std::optional<bool>(true));
    EXPECT_FALSE(m_root->fullScreen);
    // Two toggles give exactly two property writes, so a toggle writes nothing else.
    EXPECT_EQ(m_root->writes, 2);
}

TEST_F(MprisFullScreenTest, NoSwitchWhenThePlayerOffersNoneOrBelongsToAnotherProcess)
{
    MprisFullScreen mpris(test::DesktopHarness::instance().bus());
    // An id far above this process's id is taken to match no player on the bus.
    EXPECT_EQ(test::runTask(mpris.toggle(QCoreApplication::applicationPid() + 100'000)), std::nullopt);
    EXPECT_EQ(test::runTask(mpris.toggle(0)), std::nullopt);
    // The player stays on the bus but refuses, so the nullopt here comes from `CanSetFullscreen`
    // alone.
    m_root->offers = false;
    EXPECT_EQ(test::runTask(mpris.toggle(QCoreApplication::applicationPid())), std::nullopt);
    EXPECT_EQ(m_root->writes, 0);
}

} // namespace
} // namespace couchwave

#include "mpris_full_screen_test.moc"
