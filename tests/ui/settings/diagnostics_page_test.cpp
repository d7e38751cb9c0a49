/*
 * Tests the diagnostics page and the text helpers behind it. The parameterized dump test and
 * TextForms check, without any window, how settings, maps, command lines and information rows are
 * turned into text. DiagnosticsFlow builds a real store in a temporary directory, with settings,
 * log, history and network notifiers over it and a fake address source. model() wraps these in a
 * DiagnosticsModel whose clipboard and notices are recorded; open() starts the page as a task and
 * marks it done when it ends. The flow tests drive the loaded page: the log and its copy, the
 * information rows, and a reset that is cancelled or confirmed, after which writes throw.
 */
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/network_state_notifier.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/settings/diagnostics_page.h"
#include "ui/settings/diagnostics_text.h"
#include "ui/shell/notices.h"

#include "support/fake_address_source.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "ui/settings/settings_fakes.h"
#include "ui/ui_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// Keeps only the message text, dropping position and type, so tests compare notices against a
// plain list of strings.
class RecordingNotices final : public Notices
{
public:
    void show(const QString& message, SnackbarPosition, SnackbarType) override { shown << message; }
    QStringList shown;
};

SettingsState defaultSettings()
{
    // A fresh temporary directory holds no file, so readSettings sees an empty store and returns
    // the defaults; the store and the directory are gone once the value is returned.
    QTemporaryDir dir;
    return readSettings(*PreferencesStore::open(dir.filePath(QStringLiteral("p.json"))));
}

// One dump case: change is applied to the defaults, and the dump must begin with starts, hold
// contains and end with ends; name becomes the test's suffix.
struct DumpCase
{
    const char* name;
    std::function<void(SettingsState&)> change;
    const char* starts;
    const char* contains;
    const char* ends;
};

class SettingsDump : public testing::TestWithParam<DumpCase> {};

TEST_P(SettingsDump, ListsEveryFieldBetweenBraces)
{
    SettingsState settings = defaultSettings();
    GetParam().change(settings);
    const QString dump = settingsDump(settings);
    EXPECT_TRUE(dump.startsWith(QString::fromUtf8(GetParam().starts))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QString::fromUtf8(GetParam().contains))) << dump.toStdString();
    EXPECT_TRUE(dump.endsWith(QString::fromUtf8(GetParam().ends))) << dump.toStdString();
    // Every field is written as "name: value", so both cases must show 21 separators; adding or
    // dropping a field changes the count.
    EXPECT_EQ(dump.count(QStringLiteral(": ")), 21) << dump.toStdString();
}

// The default dump writes an unset colour and locale as null; the changed case writes enums as
// Type.value and a colour in lower-case hex, so 0xFF1565C0 becomes Color(0xff1565c0).
INSTANTIATE_TEST_SUITE_P(Diagnostics, SettingsDump,
    testing::Values(
        DumpCase{"defaults", [](SettingsState&) {}, "{deviceName: My Device, port: 41286, ",
            "themeMode: ThemeMode.system, primaryColor: null, locale: null", ", gridView: false}"},
        DumpCase{"changed", [](SettingsState& s) {
                     s.deviceName = QStringLiteral("Den");
                     s.themeMode = ThemeMode::dark;
                     s.primaryColor = QColor::fromRgba(0xFF1565C0);
                     s.locale = AppLocale::zhHans;
                     s.gridView = true;
                 },
            "{deviceName: Den, ", "themeMode: ThemeMode.dark, primaryColor: Color(0xff1565c0), locale: AppLocale.zhHans",
            ", gridView: true}"}),
    [](const testing::TestParamInfo<DumpCase>& dump) { return dump.param.name; });

TEST(Diagnostics, TextForms)
{
    // QVariantMap keeps its keys sorted, so the text lists height, id, name, size whatever order
    // they were written in; doubles keep their ".0", and a nested map is braced the same way.
    EXPECT_EQ(mapText({{QStringLiteral("height"), 1512.0}, {QStringLiteral("name"), QStringLiteral("eDP-1")},
                  {QStringLiteral("size"), QVariantMap{{QStringLiteral("width"), 0.5}}}, {QStringLiteral("id"), 2}}),
        QStringLiteral("{height: 1512.0, id: 2, name: eDP-1, size: {width: 0.5}}"));
    // With no arguments only the executable is written, with no trailing space; any arguments
    // follow, one space apart.
    EXPECT_EQ(commandLineText(QStringLiteral("/usr/bin/couchwave"), {}), QStringLiteral("/usr/bin/couchwave"));
    EXPECT_EQ(commandLineText(QStringLiteral("/usr/bin/couchwave"), {QStringLiteral("-startup"), QStringLiteral("x")}),
        QStringLiteral("/usr/bin/couchwave -startup x"));
    // Each row is its label, a line break and its value, with rows parted by a blank line; a value
    // keeps its own line breaks.
    EXPECT_EQ(infoText({{QStringLiteral("IP"), QStringLiteral("10.0.0.2\n10.0.0.3")}, {QStringLiteral("Port"), QStringLiteral("41286")}}),
        QStringLiteral("IP\n10.0.0.2\n10.0.0.3\n\nPort\n41286"));
    // Here the sentence is the part after the blank line; the warning list before it is dropped.
    EXPECT_EQ(restartSentence(QStringLiteral("Warning:\n- a\n- b\n\nRestart the app.")), QStringLiteral("Restart the app."));
}

// The page over a real store, a real log and a recorded clipboard.
// Pressed as a screen reader does: the button may lie below the fold.
bool press(QQuickWindow* window, const QString& name)
{
    // Waits until the item exists, is shown and is enabled, then emits its clicked signal
    // directly, so a button scrolled out of view still responds; false if the wait runs out or the
    // call fails.
    QQuickItem* item = nullptr;
    if (!waitFor([&] { return (item = findItem(window, name)) && item->isVisible() && item->isEnabled(); }))
        return false;
    return QMetaObject::invokeMethod(item, "clicked");
}

// Presses "Reset" on the information tab; true once the question is shown.
bool askToReset(QQuickWindow* window)
{
    if (!clickItem(window, QStringLiteral("infoTab")) || !press(window, QStringLiteral("resetButton")))
        return false;
    // The message must also be visible, so the question is really up, not just created.
    return waitFor([&] {
        QQuickItem* title = findItem(window, QStringLiteral("dialogTitle"));
        QQuickItem* message = findItem(window, QStringLiteral("confirmMessage"));
        return title && message && message->isVisible() && title->property("text").toString() == QStringLiteral("Reset settings?")
            && message->property("text").toString().startsWith(QStringLiteral("Warning:"));
    });
}

class DiagnosticsFlow : public testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        // Kept so storedFile and the reopen after a reset read the file the store writes.
        storePath = dir.filePath(QStringLiteral("preferences.json"));
        store = PreferencesStore::open(storePath);
        // Two stored keys give the reset something to remove; the alias is the device name the
        // information tab shows.
        test::runTask(store->setBool(QStringLiteral("welcome_completed"), true));
        test::runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Desk")));
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
        log = std::make_unique<NetworkLogNotifier>(clock);
        history = std::make_unique<HistoryNotifier>(*store, [] { return HistorySettings{}; }, clock);
        auto addresses = std::make_unique<test::FakeAddressSource>();
        // The raw pointer is taken before ownership moves into network; it stays valid while
        // network lives, and setAddresses writes through it.
        addressSource = addresses.get();
        network = std::make_unique<NetworkStateNotifier>(std::move(addresses));
    }

    void TearDown() override
    {
        ui.navigator.popToRoot();
        // Waits until every route has closed and the last page's task has ended, so no task runs
        // on after the fixture's objects are gone; a timeout here is not reported.
        waitFor([this] { return ui.navigator.openRoutes() == 0 && (!last || last->done); });
    }

    std::unique_ptr<DiagnosticsModel> model()
    {
        SystemFacts facts{
            .executable = QStringLiteral("/usr/bin/couchwave"),
            .arguments = {},
            .osName = QStringLiteral("Linux"),
            .osVersion = QStringLiteral("Debian 12"),
            .localeName = QStringLiteral("en_US"),
            .deviceInfo = QVariantMap{{QStringLiteral("name"), QStringLiteral("debian")}},
        };
        // An empty display list plus a window text makes the Displays row fall back to that text,
        // and copies are appended to clipboard.
        return std::make_unique<DiagnosticsModel>(ui.navigator, notices, ui.texts, *log, *settings, *network, *store,
            std::move(facts),
            std::make_unique<test::FixedDisplayReport>(
                QList<QVariantMap>(), QStringLiteral("MediaQueryData(size: Size(900.0, 700.0))")),
            std::make_unique<test::RecordingClipboard>(clipboard));
    }

    // The addresses the interfaces give now.
    void setAddresses(const QStringList& addresses)
    {
        addressSource->interfaces = addresses;
        network->recompute();
    }

    std::shared_ptr<test::PendingRoute> open()
    {
        // done turns true only after the page's task completes; tests pop the route and then wait
        // for it.
        auto pending = std::make_shared<test::PendingRoute>();
        // Held weakly: the pending route holds this task.
        pending->task = [](std::weak_ptr<test::PendingRoute> weak, QCoro::Task<void> page) -> QCoro::Task<void> {
            co_await page;
            if (const auto p = weak.lock())
                p->done = true;
        }(pending, openDiagnosticsPage(ui.navigator, model()));
        last = pending;
        return pending;
    }

    QJsonObject storedFile() const
    {
        QFile file(storePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing, unreadable or non-JSON file gives an empty object, just as a file holding {}
        // does.
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Declared before the store and the objects using it, so the directory is removed only after
    // they are destroyed.
    QTemporaryDir dir;
    QString storePath;
    // Declared before log and history, which are given it, so it outlives both.
    test::FakeClock clock;
    RecordingNotices notices;
    QStringList clipboard;
    test::FakeAddressSource* addressSource = nullptr;
    std::unique_ptr<NetworkStateNotifier> network;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsNotifier> settings;
    std::unique_ptr<NetworkLogNotifier> log;
    std::unique_ptr<HistoryNotifier> history;
    std::shared_ptr<test::PendingRoute> last;
};

QStringList shownLogLines(QQuickItem* item)
{
    QStringList lines;
    // Depth first, a parent before its children in childItems order, collecting the text of every
    // item named logLine.
    if (item->objectName() == QStringLiteral("logLine"))
        lines << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        lines << shownLogLines(child);
    return lines;
}


TEST_F(DiagnosticsFlow, TheLogShowsTheScanAndCopiesItsLines)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    auto page = open();
    QQuickItem* item = nullptr;
    ASSERT_TRUE(waitFor([&] { return (item = findItem(root.window, QStringLiteral("diagnosticsPage"))) && item->isVisible(); }));
    // With the log empty, its placeholder shows and both copy and clear are disabled.
    EXPECT_TRUE(findItem(root.window, QStringLiteral("logEmpty"))->isVisible());
    EXPECT_FALSE(findItem(root.window, QStringLiteral("copyLogButton"))->isEnabled());
    EXPECT_FALSE(findItem(root.window, QStringLiteral("clearLogButton"))->isEnabled());

    // Lines as a scan writes them, one with a name another device chose.
    const QStringList scan{QStringLiteral("[UDP] Announcing this device"), QStringLiteral("[TCP] Sweeping 10.0.0.0/24"),
        QStringLiteral("[TCP] Found <b>Den</b>, 10.0.0.7")};
    // Each line is stamped 1000 after the previous; the shown text must equal the line as written,
    // markup included.
    for (const QString& line : scan) {
        log->addLine(line);
        clock.advance(1000);
    }
    ASSERT_TRUE(waitFor([&] { return shownLogLines(item) == scan; })) << shownLogLines(item).join(u'|').toStdString();
    EXPECT_FALSE(findItem(root.window, QStringLiteral("logEmpty"))->isVisible());

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("copyLogButton")));
    ASSERT_EQ(clipboard.size(), 1);
    const QStringList copied = clipboard.first().split(u'\n');
    ASSERT_EQ(copied.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copied[i], u'[' + logTime(log->state()[i].timestamp) + QStringLiteral("] ") + scan[i]);
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("Copied to clipboard")});

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("clearLogButton")));
    EXPECT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("logEmpty"))->isVisible(); }));
    // Clearing empties the notifier itself, not only the view.
    EXPECT_TRUE(log->state().isEmpty());
    ui.navigator.popToRoot();
    ASSERT_TRUE(waitFor([&] { return page->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DiagnosticsFlow, TheInformationRowsAndTheirCopy)
{
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    // The model is used directly, without opening its page.
    const std::unique_ptr<DiagnosticsModel> page = model();
    DiagnosticsModel& model = *page;
    const QList<InfoRow> rows = model.info();
    QStringList labels;
    for (const InfoRow& row : rows)
        labels << row.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Device name"), QStringLiteral("IP"), QStringLiteral("Port"),
                          QStringLiteral("OS"), QStringLiteral("Command line"), QStringLiteral("System info"),
                          QStringLiteral("Displays"), QStringLiteral("Settings")}));
    EXPECT_EQ(rows[0].value, QStringLiteral("Desk"));
    // No usable address.
    EXPECT_EQ(rows[1].value, QStringLiteral("-"));
    // OS is the name, the version and the locale name, one per line.
    EXPECT_EQ(rows[3].value, QStringLiteral("Linux\nDebian 12\nen_US"));
    EXPECT_EQ(rows[4].value, QStringLiteral("/usr/bin/couchwave"));
    EXPECT_EQ(rows[5].value, QStringLiteral("{name: debian}"));
    // No display listed: the window's own data.
    EXPECT_EQ(rows[6].value, QStringLiteral("MediaQueryData(size: Size(900.0, 700.0))"));
    setAddresses({QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.4")});
    // info() shows the new addresses after recompute, one per line, without a new model.
    EXPECT_EQ(model.info()[1].value, QStringLiteral("10.0.0.2\n192.168.1.4"));

    model.copyInfo();
    ASSERT_EQ(clipboard.size(), 1);
    // The copy is infoText of the rows; the port row holds the default 41286.
    EXPECT_TRUE(clipboard[0].startsWith(QStringLiteral("Device name\nDesk\n\nIP\n10.0.0.2\n192.168.1.4\n\nPort\n41286\n\n")));
    // The last row is the settings dump of the state at the time of copying.
    EXPECT_TRUE(clipboard[0].endsWith(QStringLiteral("\n\nSettings\n") + settingsDump(settings->state())));
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("Copied to clipboard")});
}

TEST_F(DiagnosticsFlow, ResetAskedAndCancelledKeepsEveryKey)
{
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    auto page = open();
    ASSERT_TRUE(askToReset(root.window));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    // One open route means the question has closed and only the page is left.
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 1; }));
    EXPECT_TRUE(store->contains(QStringLiteral("welcome_completed")));
    test::runTask(store->setBool(QStringLiteral("grid_view"), true));
    // A later write after a cancelled question does not bring up the restart hint.
    EXPECT_FALSE(findItem(root.window, QStringLiteral("restartHint"))->isVisible());
    ui.navigator.popToRoot();
    ASSERT_TRUE(waitFor([&] { return page->done; }));
}

TEST_F(DiagnosticsFlow, ResetEmptiesTheStoreForGoodAndAsksForARestart)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    auto page = open();
    ASSERT_TRUE(askToReset(root.window));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    QQuickItem* hint = nullptr;
    ASSERT_TRUE(waitFor([&] { return (hint = findItem(root.window, QStringLiteral("restartHint"))) && hint->isVisible(); }));
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Restart the app for these changes to take effect."));
    // Disabled after a reset, so a second reset cannot be asked for.
    EXPECT_FALSE(findItem(root.window, QStringLiteral("resetButton"))->isEnabled());
    EXPECT_TRUE(storedFile().isEmpty());

    // A command received now is carried out, but its history is not written back, nor
    // any setting the application still holds.
    MediaHistoryEntry received;
    received.direction = MediaHistoryDirection::incoming;
    // Both writes throw through runTask, and the file stays empty afterwards.
    EXPECT_ANY_THROW(test::runTask(history->record(received)));
    EXPECT_ANY_THROW(test::runTask(settings->setGridView(true)));
    EXPECT_TRUE(storedFile().isEmpty());

    // The next start finds an empty store: a first start.
    history.reset();
    // history and settings refer to the store, so they are destroyed before it; only then is the
    // file reopened, as a new start would open it.
    settings.reset();
    store.reset();
    EXPECT_TRUE(PreferencesStore::open(storePath)->keys().isEmpty());
    ui.navigator.popToRoot();
    ASSERT_TRUE(waitFor([&] { return page->done; }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
