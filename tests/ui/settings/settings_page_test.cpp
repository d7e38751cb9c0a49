/*
 * Drives the settings tab of the home screen over a real preferences store. SettingsScreen opens
 * the store and builds settings and history notifiers. It wires a SettingsPageModel to recorded
 * notices, counted restarts, a bare platform host and a fake URL launcher, then loads the root
 * window and selects the settings tab. Each test opens a row or calls a model method, fills dialog
 * fields by setting their text and presses OK, Cancel or Escape. It then checks the settings
 * state, the stored file, the notices and the restarts. TearDown closes every route and fails the
 * test on any QML warning.
 */
#include "core/app_locale.h"
#include "core/platform_channel.h"
#include "core/history_notifier.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/settings/language_dialog_model.h"
#include "ui/settings/settings_follow_ups.h"
#include "ui/settings/settings_page_model.h"

#include "support/device_core.h"
#include "support/run_task.h"
#include "support/stalled_store_writers.h"
#include "support/temp_config_home.h"
#include "ui/ui_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::runTask;
using test::waitFor;

class RecordedNotices final : public Notices
{
public:
    void show(const QString& message, SnackbarPosition, SnackbarType type) override
    {
        // Error notices get an "error: " prefix, so one list shows both the text and whether it
        // was an error.
        shown << (type == SnackbarType::error ? QStringLiteral("error: ") : QString()) + message;
    }
    QStringList shown;
};

class SettingsScreen : public ::testing::Test
{
protected:
    // Restarts answer at once with what they were given, and are counted.
    class RecordedRestarts final : public ServiceRestarts
    {
    public:
        explicit RecordedRestarts(SettingsScreen& screen) : m_screen(screen) {}
        // Read on every call, so a test can stop the server midway by setting the fixture's flag.
        bool serverRunning() const override { return m_screen.serverRunning; }
        QCoro::Task<ServerAnswer> restartServer(QString name, int port) override
        {
            // Each restart is recorded as "<name>:<port>".
            m_screen.restarts << name + QLatin1Char(':') + QString::number(port);
            // Answers with the same name and port it was asked for.
            co_return std::pair{name, port};
        }
        QCoro::Task<void> restartDiscovery() override
        {
            ++m_screen.discoveryRestarts;
            co_return;
        }

    private:
        SettingsScreen& m_screen;
    };

    test::UiObjects ui;
    void SetUp() override
    {
        // Opened without a path, at its default location; home is a member and already built when
        // SetUp runs, and the held-save test reopens the same default.
        store = PreferencesStore::open();
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
        history = std::make_unique<HistoryNotifier>(*store, [] { return HistorySettings{}; }, clock);
        // The nullopt and nullptr arguments leave two features out; the first test shows the
        // accent colour and network log rows disabled.
        model = std::make_unique<SettingsPageModel>(*settings, *history, ui.texts, std::nullopt,
            std::make_shared<RecordedRestarts>(*this), host, urls, nullptr, ui.navigator, notices);
        root = test::loadRoot(ui, 800, 900);
        ASSERT_TRUE(root.window);
        // The model is attached to the settings tab before the tab is selected, so the page shows
        // with it from the start.
        root.home->setTabModel(HomeTabIndex::settings, model.get());
        root.home->selectTab(int(HomeTabIndex::settings));
    }
    void TearDown() override
    {
        ui.navigator.popToRoot();
        waitFor([&] { return ui.navigator.openRoutes() == 0; });
        // Checked here, so a QML warning anywhere in a test fails it.
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }
    bool dialogOpened(const char* name)
    {
        return waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            // Waits for the opened property as well as the name, so clicks go only to a dialog
            // that has finished opening.
            return top && top->objectName() == QLatin1String(name) && top->property("opened").toBool();
        });
    }
    bool closed()
    {
        return waitFor([&] { return ui.navigator.openRoutes() == 0; });
    }
    // Sets the text property directly instead of typing keys; a missing field fails the test but
    // ends only this helper, so the caller carries on.
    void type(const char* field, const QString& text)
    {
        QQuickItem* item = findItem(root.window, QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        item->setProperty("text", text);
    }

    // Built before the other members, so warnings raised while they are built are caught too.
    test::QmlWarningGuard guard;
    test::TempConfigHome home;
    SystemClock clock;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsNotifier> settings;
    std::unique_ptr<HistoryNotifier> history;
    RecordedNotices notices;
    // A host that implements nothing, and a launcher that opens nothing.
    PlatformChannel host;
    test::FakeUrlLauncher urls;
    // True unless a test sets it false; the restarts read it through serverRunning().
    bool serverRunning = true;
    QStringList restarts;
    int discoveryRestarts = 0;
    // Declared after the store and the notifiers it refers to, so it is destroyed before them;
    // root, declared last, goes first.
    std::unique_ptr<SettingsPageModel> model;
    test::LoadedRoot root;
};

TEST_F(SettingsScreen, ShowsEverySectionWithTheStoredValues)
{
    for (const char* name : {"settings_section_media", "settings_section_history", "settings_section_network",
             "settings_section_colors", "settings_section_application"})
        EXPECT_TRUE(waitFor([&] { return findItem(root.window, QString::fromLatin1(name)) != nullptr; })) << name;
    // The port row shows the default 41286.
    EXPECT_EQ(findItem(root.window, QStringLiteral("settings_portAndDiscovery"))->property("subtitle").toString(),
        QStringLiteral("41286"));
    // With no colour stored the accent row reads Dynamic; once a colour is set it reads Default.
    EXPECT_EQ(findItem(root.window, QStringLiteral("settings_accentColor"))->property("subtitle").toString(),
        QStringLiteral("Dynamic"));
    // The accent colour dialog and the diagnostics page are not given: their rows wait.
    EXPECT_FALSE(findItem(root.window, QStringLiteral("settings_accentColor"))->isEnabled());
    EXPECT_FALSE(findItem(root.window, QStringLiteral("settings_networkLog"))->isEnabled());

    // An empty extension list reads None, and with every folder removed the no-folders placeholder
    // shows.
    runTask(settings->setMediaFileExtensions({}));
    runTask(settings->setPrimaryColor(QColor::fromRgba(0xff1565c0)));
    for (const QString& folder : settings->state().mediaFolders)
        runTask(settings->removeMediaFolder(folder));
    EXPECT_EQ(findItem(root.window, QStringLiteral("settings_fileExtensions"))->property("subtitle").toString(),
        QStringLiteral("None"));
    EXPECT_EQ(findItem(root.window, QStringLiteral("settings_accentColor"))->property("subtitle").toString(),
        QStringLiteral("Default"));
    EXPECT_TRUE(findItem(root.window, QStringLiteral("settings_noFolders"))->isVisible());
}

TEST_F(SettingsScreen, TheExtensionPromptStoresEachExtensionOnce)
{
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("settings_fileExtensions")));
    ASSERT_TRUE(dialogOpened("textInputDialog"));
    // Upper case, leading dots, an empty item and a repeat: the stored list is lower case without
    // dots, with empties dropped and the first of each repeat kept in order, giving mp4, mkv.
    type("textArea", QStringLiteral(".MP4, mkv,, mp4 .Mkv"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return settings->state().mediaFileExtensions == QStringList{"mp4", "mkv"}; }));
    // The subtitle joins the stored list with ", ".
    EXPECT_EQ(findItem(root.window, QStringLiteral("settings_fileExtensions"))->property("subtitle").toString(),
        QStringLiteral("mp4, mkv"));
}

// "Clear now" asks as the history tab does and empties every entry; the emptied row shows it.
TEST_F(SettingsScreen, ClearNowAsksThenEmptiesTheWholeHistory)
{
    // Two entries are recorded, so the clear has a list to empty.
    for (const char* fingerprint : {"aa", "bb"}) {
        MediaHistoryEntry entry;
        entry.command = MediaAction::next;
        entry.fingerprint = QString::fromLatin1(fingerprint);
        runTask(history->record(entry));
    }
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("settings_clearHistory")));
    ASSERT_TRUE(dialogOpened("confirmDialog"));
    EXPECT_EQ(ui.navigator.topRoute()->property("title").toString(), QStringLiteral("Clear history?"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return history->state().isEmpty(); }));
    // The notice follows the store's write, which may finish a turn after the list empties.
    EXPECT_TRUE(waitFor([&] { return !notices.shown.isEmpty(); }));
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("History cleared")});
    // The row's empty property follows the history once it is cleared.
    EXPECT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("settings_clearHistory"))->property("empty").toBool(); }));
}

TEST_F(SettingsScreen, AHistorySizeBeyondAnyIntStoresTheLargestAllowed)
{
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("settings_historyDepth")));
    ASSERT_TRUE(dialogOpened("textInputDialog"));
    // 5000000000 lies above 2147483647, the largest 32-bit int; the stored value is 1000.
    type("textField", QStringLiteral("5000000000"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return settings->state().historyDepth == 1000; }));
}

TEST_F(SettingsScreen, TheSameNameRestartsOnlyAStoppedServer)
{
    const QString name = settings->state().deviceName;
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("settings_deviceName")));
    ASSERT_TRUE(dialogOpened("textInputDialog"));
    // OK with the name unchanged, while the server runs, restarts nothing.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(closed());
    EXPECT_TRUE(restarts.isEmpty());

    serverRunning = false;
    // Called directly, so the test holds the task and can wait for it after pressing OK.
    auto editing = model->runEditDeviceName();
    ASSERT_TRUE(dialogOpened("textInputDialog"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    runTask(std::move(editing));
    // The stopped server restarts with its unchanged name on the default port, and discovery
    // restarts once.
    EXPECT_EQ(restarts, QStringList{name + QStringLiteral(":41286")});
    EXPECT_EQ(discoveryRestarts, 1);
}

// A name the store refused is shown as the failure it is, and the server keeps its name.
TEST_F(SettingsScreen, ANameThatCouldNotBeStoredRestartsNothing)
{
    // After resetAll the name write fails, so there is one error notice and neither the server nor
    // discovery restarts.
    runTask(store->resetAll());
    auto editing = model->runEditDeviceName();
    ASSERT_TRUE(dialogOpened("textInputDialog"));
    type("textField", QStringLiteral("Attic"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    runTask(std::move(editing));
    EXPECT_TRUE(restarts.isEmpty());
    EXPECT_EQ(discoveryRestarts, 0);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_TRUE(notices.shown.first().startsWith(QStringLiteral("error: ")));
}

TEST_F(SettingsScreen, TheNetworkDialogStoresAllButAnInvalidRangeAndClosesWithThePort)
{
    // Stored first, so the dialog opens with this range filled in.
    runTask(settings->setScanIpRange(QStringLiteral("10.0.0.1-20")));
    auto dialog = model->runNetworkSettings();
    ASSERT_TRUE(dialogOpened("networkSettingsDialog"));
    EXPECT_EQ(findItem(root.window, QStringLiteral("scanRangeField"))->property("text").toString(),
        QStringLiteral("10.0.0.1-20"));
    type("portField", QStringLiteral("50123"));
    // One field holds both group and port, split at the colon into multicastGroup and
    // multicastPort.
    type("multicastGroupField", QStringLiteral("224.0.0.200:5000"));
    // An invalid range is refused on its own, with an "Invalid IP range" error: the old range
    // stays while the other values are stored.
    type("scanRangeField", QStringLiteral("abc"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("mdnsScan")));
    // The switch changes the dialog only.
    EXPECT_TRUE(settings->state().mdnsScan);
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    runTask(std::move(dialog));
    const SettingsState& s = settings->state();
    EXPECT_EQ(s.port, 50123);
    EXPECT_EQ(s.multicastGroup, QStringLiteral("224.0.0.200"));
    EXPECT_EQ(s.multicastPort, 5000);
    EXPECT_FALSE(s.mdnsScan);
    EXPECT_EQ(s.scanIpRange, QStringLiteral("10.0.0.1-20"));
    EXPECT_EQ(notices.shown, QStringList{"error: Invalid IP range"});
    // One restart, on the new port.
    EXPECT_EQ(restarts, QStringList{s.deviceName + QStringLiteral(":50123")});
}

TEST_F(SettingsScreen, CancellingTheNetworkDialogStoresAndRestartsNothing)
{
    auto dialog = model->runNetworkSettings();
    ASSERT_TRUE(dialogOpened("networkSettingsDialog"));
    type("portField", QStringLiteral("50123"));
    // The multicast switch is turned off in the dialog, but cancelling leaves the stored value
    // true.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("multicastScan")));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    runTask(std::move(dialog));
    EXPECT_EQ(settings->state().port, 41286);
    EXPECT_TRUE(settings->state().multicastScan);
    EXPECT_TRUE(restarts.isEmpty());
}

struct HeldNetworkSave
{
    const char* name;
    // Closes the dialog while its write is held.
    bool escape;
    // The held write fails once it goes on.
    bool fails;
};

// Runs the SettingsScreen fixture once for each case below.
class NetworkDialogClosedWhileSaving : public SettingsScreen, public testing::WithParamInterface<HeldNetworkSave>
{
};

// OK, then Cancel or Escape while the disk holds the write: either every value is stored and
// the server restarted on the stored port, or, when the write fails, nothing is stored and
// nothing restarted; never a stored port the server does not use.
TEST_P(NetworkDialogClosedWhileSaving, StoresEveryValueAndRestartsOrNothing)
{
    const HeldNetworkSave& c = GetParam();
    const QString name = settings->state().deviceName;
    auto dialog = model->runNetworkSettings();
    ASSERT_TRUE(dialogOpened("networkSettingsDialog"));
    type("portField", QStringLiteral("50123"));
    type("multicastGroupField", QStringLiteral("224.0.0.200:5000"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("mdnsScan")));

    // Holds the store's writes from here until release; with no writer held, the case would not
    // exercise a held write.
    test::StalledStoreWriters stalled;
    ASSERT_GE(stalled.count(), 1);
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    // The dialog is closed while its OK write is still held.
    if (c.escape)
        QTest::keyClick(root.window, Qt::Key_Escape);
    else
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(closed());
    // Until the write goes on, the state keeps the old port and no restart has happened.
    EXPECT_EQ(settings->state().port, 41286);
    EXPECT_TRUE(restarts.isEmpty());
    // Blocking the preferences before release makes the held write fail.
    if (c.fails)
        home.blockPreferences();
    stalled.release();
    // Waits for the dialog's task, so everything after the write has finished before the checks.
    runTask(std::move(dialog));

    const SettingsState& s = settings->state();
    if (c.fails) {
        // Unblocked again, so the reread at the end can open the file.
        home.unblockPreferences();
        EXPECT_EQ(s.port, 41286);
        EXPECT_TRUE(s.mdnsScan);
        // The multicast port from the dialog is not applied either.
        EXPECT_FALSE(s.multicastPort);
        EXPECT_TRUE(restarts.isEmpty());
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_TRUE(notices.shown.first().startsWith(QStringLiteral("error: "))) << notices.shown.first().toStdString();
    } else {
        EXPECT_EQ(s.port, 50123);
        EXPECT_EQ(s.multicastGroup, QStringLiteral("224.0.0.200"));
        EXPECT_EQ(s.multicastPort, 5000);
        EXPECT_FALSE(s.mdnsScan);
        EXPECT_EQ(restarts, QStringList{name + QStringLiteral(":50123")});
        EXPECT_TRUE(notices.shown.isEmpty()) << notices.shown.join(u'\n').toStdString();
    }
    // The file says the same as the state.
    const std::unique_ptr<PreferencesStore> reread = PreferencesStore::open();
    // On failure neither key is stored; on success the port is 50123 and mdns_scan is false.
    EXPECT_EQ(reread->getInt(QStringLiteral("port")), c.fails ? std::nullopt : std::optional<qint64>(50123));
    EXPECT_EQ(reread->getBool(QStringLiteral("mdns_scan")), c.fails ? std::nullopt : std::optional<bool>(false));
}

// Cancel or Escape, each with the write going on or refused: four cases named after what happens.
INSTANTIATE_TEST_SUITE_P(Cases, NetworkDialogClosedWhileSaving,
    testing::Values(HeldNetworkSave{"CancelThenStored", false, false}, HeldNetworkSave{"EscapeThenStored", true, false},
        HeldNetworkSave{"CancelThenRefused", false, true}, HeldNetworkSave{"EscapeThenRefused", true, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsScreen, TheLanguageDialogListsEveryLanguageStoresTheChoiceAndExportsItsTable)
{
    model->openLanguage();
    ASSERT_TRUE(dialogOpened("languageDialog"));
    auto* dialog = qobject_cast<LanguageDialogModel*>(
        ui.navigator.topRoute()->property("model").value<QObject*>());
    ASSERT_TRUE(dialog);
    // Waits until no language name is empty, since the names are filled in after the dialog opens.
    ASSERT_TRUE(waitFor([&] { return !dialog->names().contains(QString()); }));
    // One entry per locale plus System, which comes first and is selected while no locale is
    // stored.
    EXPECT_EQ(dialog->names().size(), 1 + int(allAppLocales().size()));
    EXPECT_EQ(dialog->names().first(), QStringLiteral("System"));
    EXPECT_EQ(dialog->selectedIndex(), 0);

    const int german = dialog->names().indexOf(QStringLiteral("Deutsch"));
    ASSERT_GT(german, 0);
    // Each language item is named language_ followed by its index in names.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("language_") + QString::number(german)));
    ASSERT_TRUE(closed());
    EXPECT_EQ(settings->state().locale, AppLocale::de);
    // The choice is stored under locale as its tag.
    EXPECT_EQ(store->getString(QStringLiteral("locale")), QStringLiteral("de"));

    // The export writes the chosen language's table as shipped.
    QTemporaryDir target;
    // A second model over the same settings; its suggested file name carries the chosen tag.
    LanguageDialogModel exporter(*settings, ui.texts, notices);
    EXPECT_EQ(exporter.suggestedFileName(), QStringLiteral("Couchwave (de).json"));
    const QString path = target.filePath(exporter.suggestedFileName());
    exporter.exportTo(QUrl::fromLocalFile(path));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path); }));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The written file must match the shipped table byte for byte.
    QFile shipped(QStringLiteral(COUCHWAVE_SOURCE_DIR "/assets/i18n/de.json"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), shipped.readAll());

    runTask(settings->setLocale(std::nullopt));
    // Choosing no locale removes the stored key.
    EXPECT_FALSE(store->getString(QStringLiteral("locale")).has_value());
}

TEST_F(SettingsScreen, TheDrawerShowsTheSameScreenAsAPageOfItsOwn)
{
    root.window->setWidth(600);
    // At 600 wide, selecting the settings destination with true shows a standalone page holding
    // the same model object as the tab.
    root.home->onDestinationSelected(int(HomeTabIndex::settings), true);
    ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("settingsPageStandalone")) != nullptr; }));
    QQuickItem* standalone = findItem(root.window, QStringLiteral("settingsPageStandalone"));
    EXPECT_TRUE(waitFor([&] { return standalone->isVisible(); }));
    EXPECT_EQ(standalone->property("model").value<QObject*>(), model.get());
}

// In a 480 wide window every text of the settings wraps whole within its row, in every
// language (the Greek launch-at-login title is the longest).
TEST_F(SettingsScreen, EveryTextWrapsWholeInACompactWindow)
{
    root.window->setWidth(480);
    root.home->onDestinationSelected(int(HomeTabIndex::settings), true);
    QQuickItem* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = findItem(root.window, QStringLiteral("settingsPageStandalone"));
        // Also waits for the navigator to stop being busy, so measuring starts once the page has
        // settled.
        return page && page->isVisible() && !findItem(root.window, QStringLiteral("navigator"))->property("busy").toBool();
    }));
    const auto cutTexts = [page] {
        QStringList cut;
        for (QQuickItem* item : page->findChildren<QQuickItem*>()) {
            if (!item->inherits("QQuickText") || !item->isVisible())
                continue;
            // A visible text counts as cut when it is truncated or needs more height than it has,
            // with half a pixel allowed for rounding.
            if (item->property("truncated").toBool() || item->implicitHeight() > item->height() + 0.5)
                cut << item->property("text").toString();
        }
        return cut;
    };
    for (const AppLocale locale : allAppLocales()) {
        SCOPED_TRACE(localeTag(locale).toStdString());
        runTask(ui.texts.applyLocale(locale));
        QStringList cut;
        // Gives each locale up to 2000 for the layout to settle after the switch; a failure lists
        // the cut texts.
        EXPECT_TRUE(waitFor([&] { return (cut = cutTexts()).isEmpty(); }, 2000)) << cut.join(u'|').toStdString();
    }
    // Back to English for the tests that follow.
    runTask(ui.texts.applyLocale(AppLocale::en));
}

} // namespace
} // namespace couchwave
