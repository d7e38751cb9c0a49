/*
 * Runs the built application on its own X display and session bus, with a fake
 * StatusNotifierWatcher standing in for the panel, and checks its tray item end to end. The
 * watcher is registered on its own connection before the application starts, so the item finds a
 * watcher to register with. The test then reads the item's properties and menu layout over that
 * connection, activates the item twice and clicks the Quit entry. readEntries and readPixmaps
 * unpack the dbusmenu and pixmap structures that TrayItem's calls return.
 */
#include "desktop/fake_status_notifier_watcher.h"
#include "support/couchwave_on_display.h"
#include "support/desktop_harness.h"
#include "support/x11_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Bounds each wait, in milliseconds, for the started process, its tray item and its windows.
constexpr int kStartLimitMs = 60'000;
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// One menu entry as the test compares it: the dbusmenu id that Event calls take, and the entry's
// label property.
struct MenuEntry
{
    int id = 0;
    QString label;
};

// One dbusmenu layout item, (ia{sv}av), and its children's entries in order.
void readEntries(const QDBusArgument& argument, QList<MenuEntry>* entries, bool isRoot)
{
    int id = 0;
    QVariantMap properties;
    // The begin and end calls must pair in this order, structure around array, or reading the
    // parent's next child goes wrong.
    argument.beginStructure();
    argument >> id >> properties;
    // The root item has no label of its own, so only its descendants are listed; a root with
    // "Show" and "Quit" children yields two entries in that order.
    if (!isRoot)
        entries->append({id, properties.value(QStringLiteral("label")).toString()});
    argument.beginArray();
    // Each child comes as a variant wrapping a structure of the same (ia{sv}av) shape, so this
    // function reads it again, depth first.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readEntries(child.variant().value<QDBusArgument>(), entries, false);
    }
    argument.endArray();
    argument.endStructure();
}

// The pixmaps of a(iiay): width, height and ARGB bytes each.
QList<QSize> readPixmaps(const QDBusArgument& argument, bool* complete)
{
    // An empty array returns no sizes and leaves complete true.
    QList<QSize> sizes;
    *complete = true;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // For complete to stay true, each pixmap must hold four bytes per pixel and not be all
        // zero; a 16x16 icon needs 1024 bytes.
        sizes.append(QSize(width, height));
        *complete = *complete && bytes.size() == width * height * 4 && bytes.count('\0') < bytes.size();
    }
    argument.endArray();
    return sizes;
}

// A client of one registered item, making its calls over the given connection.
class TrayItem
{
public:
    TrayItem(QDBusConnection bus, QString service)
        : m_bus(std::move(bus))
        , m_service(std::move(service))
    {
    }

    // A property of the item's interface, as it came.
    QVariant get(const QString& name) const
    {
        // Asks org.freedesktop.DBus.Properties.Get for the named property of the item interface at
        // kItemPath.
        QDBusMessage get = QDBusMessage::createMethodCall(
            m_service, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kItemInterface << name;
        const QDBusMessage reply = m_bus.call(get);
        // An error reply or a reply without arguments gives an invalid QVariant, so callers see an
        // empty value rather than a failure.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get answers with the value wrapped in a variant, which is unwrapped here; structured
        // values stay as QDBusArgument for property() to read.
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QDBusArgument property(const QString& name) const { return get(name).value<QDBusArgument>(); }

    QString textProperty(const QString& name) const
    {
        const QVariant value = get(name);
        // Menu is typed as an object path, which toString does not give, so its path is taken;
        // other properties are read as strings.
        return value.userType() == qMetaTypeId<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                                                   : value.toString();
    }

    QList<MenuEntry> menu() const
    {
        // The menu object's path comes from the item's Menu property, so each call reads that
        // property again.
        QDBusMessage layout = QDBusMessage::createMethodCall(
            m_service, textProperty(QStringLiteral("Menu")), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        // Parent id 0 is the root, depth -1 asks for the whole tree, and an empty list asks for
        // every property.
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = m_bus.call(layout);
        QList<MenuEntry> entries;
        // The reply is the layout's revision followed by its root item, hence two arguments, and
        // the second one is read.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
            readEntries(reply.arguments().at(1).value<QDBusArgument>(), &entries, true);
        return entries;
    }

    void activate() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, kItemPath, kItemInterface, QStringLiteral("Activate"));
        call << 0 << 0;
        // NoBlock sends without waiting for the reply, so the test goes on to poll the
        // application's windows while the call is handled.
        m_bus.call(call, QDBus::NoBlock);
    }

    void click(int entry) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, textProperty(QStringLiteral("Menu")),
            QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // Event takes the entry id, the event name, a variant payload and a timestamp.
        call << entry << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
        m_bus.call(call, QDBus::NoBlock);
    }

private:
    QDBusConnection m_bus;
    QString m_service;
};

TEST(TrayOverDBus, TheItemShowsIconTooltipAndTwoEntriesTogglesTheWindowAndQuits)
{
    // With no X display the test is skipped rather than failed.
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display: " << test::X11Session::lastError().toStdString();
    QString error;
    ASSERT_TRUE(test::DesktopHarness::instance().start(test::DesktopHarness::SessionBus, &error)) << error.toStdString();
    QDBusConnection bus = QDBusConnection::connectToBus(
        test::DesktopHarness::instance().sessionBusAddress(), QStringLiteral("tray-panel"));
    test::FakeStatusNotifierWatcher watcher;
    // Must succeed before the application starts, or its item would have no watcher to register
    // with.
    ASSERT_TRUE(watcher.registerOn(bus));

    test::CouchwaveOnDisplay app(*session, {QStringLiteral("--verbose"), QStringLiteral("-startup")});
    ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));
    // The item's registration and the server's start are awaited separately, each within its own
    // limit, with the process output printed on failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, kStartLimitMs)) << app.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.serverStarted(); }, kStartLimitMs)) << app.output().toStdString();
    EXPECT_EQ(watcher.items().size(), 1);
    // The item is named by its bus name (or, by some, only by its path on the sender).
    const QString registered = watcher.items().constFirst();
    // When the registration gave an object path, the item is reached at the bus name the watcher
    // recorded for that call.
    const TrayItem item(bus, registered.startsWith(u'/') ? watcher.senders().constFirst() : registered);

    QString tooltip;
    {
        const QDBusArgument argument = item.property(QStringLiteral("ToolTip"));
        QString iconName;
        QString description;
        bool complete = false;
        // ToolTip is (s a(iiay) s s): icon name, pixmaps, title and description, read in that
        // order; only the title is checked, and the pixmaps are read just to get past them.
        argument.beginStructure();
        argument >> iconName;
        readPixmaps(argument, &complete);
        argument >> tooltip >> description;
        argument.endStructure();
    }
    EXPECT_EQ(tooltip, QStringLiteral("Couchwave"));
    // Panels list hidden items by their title.
    EXPECT_EQ(item.textProperty(QStringLiteral("Title")), QStringLiteral("Couchwave"));
    bool complete = false;
    const QList<QSize> sizes = readPixmaps(item.property(QStringLiteral("IconPixmap")), &complete);
    // Passes when the item has pixmaps, an icon name, or both.
    EXPECT_FALSE(sizes.isEmpty() && item.textProperty(QStringLiteral("IconName")).isEmpty());
    EXPECT_TRUE(complete);

    const QList<MenuEntry> entries = item.menu();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).label, QStringLiteral("Show Couchwave"));
    EXPECT_EQ(entries.at(1).label, QStringLiteral("Quit"));

    // A hidden start: the first click shows and activates the window, the second hides it.
    EXPECT_TRUE(app.visibleWindows().isEmpty());
    item.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.visibleWindows().isEmpty(); }, kStartLimitMs));
    // The shown window must also become the active one before the second activation, so that it
    // counts as in front and the toggle hides it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.visibleWindows().contains(app.activeWindow()); }, kStartLimitMs));
    item.activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.visibleWindows().isEmpty(); }, kStartLimitMs));

    // Quit ends the program, with the exit announcement to nearby devices.
    item.click(entries.at(1).id);
    // Quit must end the process within ten seconds, normally and with exit code 0.
    ASSERT_TRUE(app.process().waitForFinished(10'000)) << app.output().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains(QStringLiteral("Exit announcement"))) << app.output().toStdString();
}

} // namespace
} // namespace couchwave
