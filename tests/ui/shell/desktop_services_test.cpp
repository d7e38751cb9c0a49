/*
 * Tests the desktop integration against fake D-Bus services on the private session bus that the
 * harness starts: the colour-scheme portal reader, the theme binding that mixes stored settings
 * with the system mode, and the sleep watcher that holds a logind delay inhibitor. Each test
 * exports a fake service object through a BusPeer on a second connection, drives the code under
 * test on the harness's own bus, and emits signals from the peer. A bus round trip comes before
 * each emitted signal, so the receiver is already subscribed when the signal arrives and the
 * signal is not lost.
 */
#include "ui/fake_desktop_bus.h"
#include "ui/ui_fixture.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "core/system_events.h"
#include "desktop/color_scheme_portal.h"
#include "desktop/sleep_watcher.h"
#include "i18n/translation_settings.h"
#include "support/desktop_harness.h"
#include "support/run_task.h"
#include "ui/controls/theme.h"
#include "ui/controls/theme_binding.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace couchwave {
namespace {

using test::busRoundTrip;
using test::DesktopHarness;
using test::FakeLogind;
using test::FakePortalSettings;
using test::runTask;
using test::waitUntil;

// A second connection to the private bus that owns a service name and serves one object.
class BusPeer
{
public:
    // Opens a named connection to the harness's session bus address; the name is kept so the
    // destructor can drop this exact connection.
    BusPeer(const QString& connection, const QString& service, const QString& path, QObject* object)
        : m_name(connection)
        , m_bus(QDBusConnection::connectToBus(DesktopHarness::instance().sessionBusAddress(), connection))
    {
        // The && short-circuits, so the object is exported only if the service name could be
        // owned; ExportAllSlots makes every slot of the fake callable as a bus method.
        m_registered = m_bus.registerService(service)
            && m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots);
    }
    // Dropping the connection also gives up the service name it owned, so the next test can
    // register the same name again.
    ~BusPeer() { QDBusConnection::disconnectFromBus(m_name); }

    bool registered() const { return m_registered; }
    // Sends the signal from this peer's connection, so it comes from the owner of the service name
    // and not from the bus under test.
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(args);
        m_bus.send(signal);
    }

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_registered = false;
};

// Every test needs the session bus; SetUp fails the test with the harness's error text if the bus
// cannot start.
class DesktopServices : public ::testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(DesktopHarness::instance().start(DesktopHarness::SessionBus, &error)) << error.toStdString();
    }
};

TEST_F(DesktopServices, ThePortalsColourSchemeDecidesTheSystemModeAndFollowsItsChanges)
{
    FakePortalSettings settings;
    // By the freedesktop appearance setting, 1 means the desktop prefers dark; the test later
    // sends 2, which means it prefers light.
    settings.scheme = 1;
    BusPeer portal(QStringLiteral("portal"), QString::fromLatin1(ColorSchemePortal::kService),
        QString::fromLatin1(ColorSchemePortal::kPath), &settings);
    ASSERT_TRUE(portal.registered());

    ColorSchemePortal reader(DesktopHarness::instance().bus());
    // start() reads the portal's current value, so prefersDark() is already true before any
    // signal.
    runTask(reader.start());
    EXPECT_TRUE(reader.prefersDark());

    // The spy must exist before the signal is emitted, or wait() would miss the emission.
    QSignalSpy changed(&reader, &ColorSchemePortal::changed);
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus())); // the match rule is in place
    // SettingChanged carries namespace, key and value; the value travels wrapped as a D-Bus
    // variant, hence QDBusVariant around the uint.
    portal.emitSignal(QString::fromLatin1(ColorSchemePortal::kPath), QString::fromLatin1(ColorSchemePortal::kInterface),
        QStringLiteral("SettingChanged"),
        {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
            QVariant::fromValue(QDBusVariant(uint(2)))});
    // Waits at most 2000 ms for the reader to process the change.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_FALSE(reader.prefersDark());
}

// No peer owns the portal name here, so start() must still complete, and the reader falls back to
// light.
TEST_F(DesktopServices, WithoutAPortalTheDesktopCountsAsLight)
{
    ColorSchemePortal reader(DesktopHarness::instance().bus());
    runTask(reader.start());
    EXPECT_FALSE(reader.prefersDark());
}

TEST_F(DesktopServices, TheThemeFollowsTheSettingsAndTheSystemMode)
{
    FakePortalSettings settings;
    settings.scheme = 1;
    BusPeer portal(QStringLiteral("portal"), QString::fromLatin1(ColorSchemePortal::kService),
        QString::fromLatin1(ColorSchemePortal::kPath), &settings);
    ASSERT_TRUE(portal.registered());
    ColorSchemePortal reader(DesktopHarness::instance().bus());
    runTask(reader.start());

    QTemporaryDir dir;
    auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    // The mode is stored before the binding exists, so the binding's first state must come from
    // the store: light, even though the portal prefers dark.
    runTask(store->setString(QStringLiteral("theme_mode"), QStringLiteral("light")));
    SettingsNotifier notifier(*store, ui.texts);
    ThemeController& theme = ui.theme;
    {
        // The binding lives only inside this block, so it is gone before the theme is reset below
        // and the reset is not pushed back through it.
        ThemeBinding binding(theme, notifier, ui.texts, &reader);
        EXPECT_EQ(theme.themeMode(), QStringLiteral("light"));
        EXPECT_FALSE(theme.dark());

        // In system mode the theme takes the portal's dark preference.
        runTask(notifier.setThemeMode(ThemeMode::system));
        EXPECT_TRUE(theme.dark()) << "the portal prefers dark";
        runTask(notifier.setThemeMode(ThemeMode::dark));
        EXPECT_TRUE(theme.dark());

        runTask(notifier.setPrimaryColor(QColor(Qt::darkGreen)));
        EXPECT_EQ(theme.accentColor(), QColor(Qt::darkGreen));
        EXPECT_EQ(theme.theme().seed, QColor(Qt::darkGreen));

        // The build count is taken before the locale change so the check can show that a rebuild
        // happened.
        const int builds = theme.cache().builds();
        runTask(ui.texts.applyLocale(AppLocale::de));
        EXPECT_GT(theme.cache().builds(), builds) << "a new language is a new theme";
        // Switches back to English so the shared texts do not stay in German.
        runTask(ui.texts.applyLocale(AppLocale::en));
    }
    // Puts the theme back to system mode, no accent and a light system once the binding is gone.
    theme.setThemeMode(QStringLiteral("system"));
    theme.setAccentColor(QColor());
    theme.setSystemDark(false);
}

TEST_F(DesktopServices, SleepHoldsADelayUntilItsHandlerRanAndWakingTakesANewOne)
{
    FakeLogind manager;
    BusPeer logind(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), &manager);
    ASSERT_TRUE(logind.registered());

    SystemEvents events;
    QStringList seen;
    bool delayedDuringSleep = false;
    // The handler needs the watcher, but the lambda is built before the watcher exists; the
    // pointer is filled in right after construction, before any event can reach the handler.
    SleepWatcher* watcherPointer = nullptr;
    SleepWatcher watcher(
        [&](QString event) -> QCoro::Task<void> {
            seen.append(event);
            if (event == QLatin1String("sleep"))
                delayedDuringSleep = watcherPointer->holdsSleepDelay();
            co_return;
        },
        events, DesktopHarness::instance().bus());
    watcherPointer = &watcher;
    // The watcher takes its delay inhibitor on its own after construction; the fake logind records
    // each request as what:mode.
    ASSERT_TRUE(waitUntil([&] { return watcher.holdsSleepDelay(); }));
    EXPECT_EQ(manager.inhibited, QStringList{QStringLiteral("sleep:delay")});

    QSignalSpy handled(&watcher, &SleepWatcher::handled);
    auto prepare = [&](bool starting) {
        logind.emitSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), {starting});
    };
    ASSERT_TRUE(busRoundTrip(DesktopHarness::instance().bus())); // the match rule is in place
    prepare(true);
    ASSERT_TRUE(handled.wait(2000));
    EXPECT_TRUE(delayedDuringSleep);
    EXPECT_FALSE(watcher.holdsSleepDelay()) << "the system may sleep once the handler ran";

    // PrepareForSleep(false) means waking; the watcher takes a second inhibitor, so the fake has
    // seen two requests.
    prepare(false);
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 2 && watcher.holdsSleepDelay(); }));
    EXPECT_EQ(manager.inhibited.size(), 2);

    // A termination request reaches the same handler, as a third event named terminate_app.
    events.requestTermination();
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 3; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("sleep"), QStringLiteral("woke_up"), QStringLiteral("terminate_app")}));
}

} // namespace
} // namespace couchwave
