// The history tab in a real window: chips, rows, selection and delete, the details sheet
// and the home page's Clear button, with a real history in a temporary store.
#include "ui/screenshot_fixture.h"
#include "ui/ui_fixture.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/controls/date_time_formatter.h"
#include "ui/controls/icons.h"
#include "ui/history/history_filters.h"
#include "ui/history/history_repeat.h"
#include "ui/history/history_tab_model.h"
#include "ui/media/this_device_media.h"

#include "support/case_name.h"
#include "support/device_core.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/settle_history.h"
#include "support/temp_config_home.h"
#include "ui/controls/theme.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::runTask;
using test::waitFor;

// Remote commands that finish at once without sending anything, so the repeater built in the
// fixture never reaches another device.
class NoRemote final : public RemoteCommands
{
public:
    QCoro::Task<void> sendMediaAction(MediaAction, Device) override { co_return; }
    QCoro::Task<void> openUrl(Device, QString) override { co_return; }
    QCoro::Task<void> openFile(QString, QString, Device) override { co_return; }
};

// Builds an outgoing, performed entry from a Windows device, with the fingerprint and alias copied
// from Latin-1 text.
MediaHistoryEntry sent(MediaAction action, const char* fingerprint, const char* alias)
{
    MediaHistoryEntry e;
    e.command = action;
    e.direction = MediaHistoryDirection::outgoing;
    e.result = MediaHistoryResult::performed;
    e.fingerprint = QString::fromLatin1(fingerprint);
    e.alias = QString::fromLatin1(alias);
    e.deviceType = DeviceType::windows;
    return e;
}

// Fixture with a real history, favorites, settings and media on a temporary store, shown in a
// loaded 900 by 700 window on the history tab. Members are destroyed in reverse order of
// declaration, so the window, tab model and repeater go before the history and store they were
// given.
class HistoryTab : public ::testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        store = PreferencesStore::open();
        // The settings lambda reads depth on each call, so a test can lower depth and have the
        // next recording trim to it.
        history = std::make_unique<HistoryNotifier>(*store, [this] { return HistorySettings{depth, true}; }, clock);
        favorites = std::make_unique<FavoriteDevicesNotifier>(*store);
        MediaHistoryEntry url = sent(MediaAction::openUrl, "aa", "Den");
        url.url = QStringLiteral("https://www.example.com/watch?v=1");
        // Recorded oldest first, so the history lists them newest first: the URL for Den at row 0,
        // Attic's mute at row 1 and Den's next at row 2. Each differs from the one before it, so
        // none folds into another.
        for (MediaHistoryEntry e : {sent(MediaAction::next, "aa", "Den"), sent(MediaAction::mute, "bb", "Attic"), url})
            runTask(history->record(e));
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
        here = std::make_unique<BackEndMedia>(bridge, urls, *settings, mediaIds, *history, ui.prompts());
        // The repeater is given NoRemote for other devices and the back-end media for this one.
        repeater = std::make_unique<HistoryRepeater>(remote, *here, thisDevice, ui.notices, ui.texts);
        tab = std::make_unique<HistoryTabModel>(
            *history, *favorites, nullptr, *repeater, filter, ui.navigator, ui.notices, ui.texts, formatter);
        root = test::loadRoot(ui, 900, 700);
        ASSERT_TRUE(root.window);
        attachHistoryTab(*root.home, *tab);
        // Index 1 is the history tab; the wait holds until its item exists in the window.
        root.home->selectTab(1);
        ASSERT_TRUE(waitFor([&] { return findItem(root.window, QStringLiteral("historyTab")) != nullptr; }));
    }
    void TearDown() override
    {
        // Closes any dialog a test left open before checking that no QML warning was collected
        // during the test.
        ui.navigator.popToRoot();
        waitFor([&] { return ui.navigator.openRoutes() == 0; });
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }
    // Row 0 is the newest entry, in the order the history state keeps them.
    QString idAt(int row) const { return history->state().at(row).id; }
    bool dialogOpen()
    {
        // True only once the top route reports itself opened, not merely pushed.
        return waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->property("opened").toBool();
        });
    }

    test::QmlWarningGuard guard;
    // Constructed with the fixture, before SetUp runs, so it is in place when the store is opened.
    test::TempConfigHome home;
    SystemClock clock;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<HistoryNotifier> history;
    std::unique_ptr<FavoriteDevicesNotifier> favorites;
    NoRemote remote;
    test::FakeUrlLauncher urls;
    PlatformChannel bareChannel;
    // Declared after bareChannel and clock, which it is built from, so both exist when it is
    // constructed.
    NativeMediaBridge bridge{bareChannel, clock};
    MediaIdTable mediaIds;
    HistoryFilterSelection filter;
    IcuDateTimeFormatter formatter{"UTC"};
    // How many entries the history keeps, read by every recording.
    int depth = 200;
    const Notifier<Device> thisDevice{Device{}};
    std::unique_ptr<SettingsNotifier> settings;
    std::unique_ptr<BackEndMedia> here;
    std::unique_ptr<HistoryRepeater> repeater;
    std::unique_ptr<HistoryTabModel> tab;
    test::LoadedRoot root;
};

TEST_F(HistoryTab, ChipsNarrowTheListAndTheClearButtonNamesTheDevice)
{
    EXPECT_EQ(tab->rows()->rowCount(), 3);
    // chip_0 is Den, whose two entries share fingerprint aa, so the list narrows from 3 rows to 2.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("chip_0")));
    ASSERT_TRUE(waitFor([&] { return tab->rows()->rowCount() == 2; }));
    EXPECT_EQ(filter.name, QStringLiteral("Den"));
    EXPECT_FALSE(tab->showDeviceNames());

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("actionButton")));
    ASSERT_TRUE(dialogOpen());
    // The dialog's title names the device of the chosen chip.
    EXPECT_EQ(ui.navigator.topRoute()->property("title").toString(), QStringLiteral("Clear history for Den?"));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    // Clearing with Den chosen removes only Den's two entries, leaving Attic's one.
    ASSERT_TRUE(waitFor([&] { return history->state().size() == 1; }));
    // The notice follows the stored change.
    EXPECT_TRUE(waitFor([&] { return ui.notices.message() == QStringLiteral("History cleared for Den"); }))
        << ui.notices.message().toStdString();
    // One device is left: it is shown, and no chip for all devices.
    EXPECT_EQ(tab->filterIndex(), 0);
    EXPECT_FALSE(tab->showAllChip());
}

TEST_F(HistoryTab, DeletingTwoSelectedEntriesSaysSoAndEndsSelecting)
{
    // A long press on row 0 starts selection with it ticked, and the click on row 2 adds a second;
    // row 1, Attic's mute, is the one kept.
    tab->onRowLongPress(idAt(0));
    EXPECT_TRUE(root.home->historySelectionMode());
    // While selecting, the home page offers no action; after the delete it offers clear again.
    EXPECT_EQ(root.home->action(), QString());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("historyRow_") + idAt(2)));
    ASSERT_TRUE(waitFor([&] { return tab->shownSelectedCount() == 2; }));
    const QString kept = idAt(1);

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("selectionDelete")));
    ASSERT_TRUE(dialogOpen());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return history->state().size() == 1; }));
    EXPECT_EQ(history->state().first().id, kept);
    // A freshly opened store shows that the deletion was written, not only held in memory.
    EXPECT_EQ(PreferencesStore::open()->getStringList(QStringLiteral("history")).value_or(QStringList()).size(), 1);
    EXPECT_TRUE(waitFor([&] { return ui.notices.message() == QStringLiteral("(2) Deleted permanently"); }))
        << ui.notices.message().toStdString();
    ASSERT_TRUE(waitFor([&] { return !tab->selectionMode(); }));
    EXPECT_EQ(root.home->action(), QStringLiteral("clear"));
}

// What the view knows of selection mode, as it heard of it through selectionChanged: the
// bar, the select button and the rows' check boxes and menu buttons follow it.
class HistorySelectionView : public HistoryTab
{
protected:
    void SetUp() override
    {
        HistoryTab::SetUp();
        // If the base setup failed fatally the tab may not exist, so nothing is connected.
        if (HasFatalFailure())
            return;
        QObject::connect(tab.get(), &HistoryTabModel::selectionChanged, tab.get(), [this] {
            // Each signal appends a snapshot of the mode and the selected and visible counts, so a
            // test can check every state the view was told of, in order.
            heard.append({tab->selectionMode(), tab->shownSelectedCount(), tab->shownVisibleCount()});
        });
    }
    struct Heard
    {
        bool mode;
        int selected;
        int visible;
    };
    // Waits until the bar's shown and enabled state, the Select button and the first row's check
    // box and menu button all match selecting; with an empty history only the bar is checked, and
    // selecting must be false.
    bool viewSelecting(bool selecting)
    {
        return waitFor([&] {
            QQuickItem* bar = findItem(root.window, QStringLiteral("selectionBar"));
            if (!bar || bar->property("shown").toBool() != selecting || bar->isEnabled() != selecting)
                return false;
            // With nothing listed there is no row, and nothing to select.
            if (history->state().isEmpty())
                return !selecting;
            QQuickItem* select = findItem(root.window, QStringLiteral("selectButton"));
            QQuickItem* row = findItem(root.window, QStringLiteral("historyRow_") + idAt(0));
            if (!select || !row)
                return false;
            QQuickItem* box = findChild(row, "rowCheckbox");
            QQuickItem* menu = findChild(row, "rowMenuButton");
            return select->isEnabled() == !selecting && box && box->isVisible() == selecting && menu
                && menu->isVisible() == !selecting;
        });
    }
    // Depth-first search of the visual children, returning the first item with that object name,
    // or null.
    static QQuickItem* findChild(QQuickItem* item, const char* name)
    {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QLatin1String(name))
                return child;
            if (QQuickItem* found = findChild(child, name))
                return found;
        }
        return nullptr;
    }
    void confirmDelete()
    {
        // Each step asserts inside a void helper, so a failure only leaves the helper; callers
        // check HasFatalFailure.
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("selectionDelete")));
        ASSERT_TRUE(dialogOpen());
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    }

    QList<Heard> heard;
};

// How a case ends selection mode after the Select button has turned it on.
enum class EndBy { cancel, untickingTheLastOne, deletingEverySelected, invertingWithAllSelected };

struct SelectionEnd
{
    const char* name;
    EndBy by;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const SelectionEnd& end, std::ostream* out)
{
    *out << end.name;
}

class HistorySelectionEnds : public HistorySelectionView, public ::testing::WithParamInterface<SelectionEnd>
{
protected:
    // A failed assert returns only from this helper, so the case goes on unless the caller checks
    // for a fatal failure.
    void click(const char* name) { ASSERT_TRUE(clickItem(root.window, QString::fromLatin1(name))); }
    void selectAllFromTheMenu()
    {
        click("selectionMenuButton");
        click("selectAll");
        ASSERT_TRUE(waitFor([&] { return tab->shownSelectedCount() == int(history->state().size()); }));
    }
    void end(EndBy by)
    {
        switch (by) {
        case EndBy::cancel:
            click("selectionClose");
            break;
        case EndBy::untickingTheLastOne: {
            // The first click ticks row 0, giving a count of 1; the second unticks it, leaving
            // nothing selected.
            const QString row = QStringLiteral("historyRow_") + idAt(0);
            ASSERT_TRUE(clickItem(root.window, row));
            ASSERT_TRUE(waitFor([&] { return tab->shownSelectedCount() == 1; }));
            ASSERT_TRUE(clickItem(root.window, row));
            break;
        }
        // Deleting every entry empties the history, so the test's loop runs only one round for
        // this case.
        case EndBy::deletingEverySelected:
            selectAllFromTheMenu();
            confirmDelete();
            ASSERT_TRUE(waitFor([&] { return history->state().isEmpty(); }));
            break;
        // With every row selected, inverting leaves none selected.
        case EndBy::invertingWithAllSelected:
            selectAllFromTheMenu();
            click("selectionMenuButton");
            click("invertSelection");
            break;
        }
    }
};

TEST_P(HistorySelectionEnds, TheViewHearsTheModeTurnOnAndOff)
{
    // Twice, so the second time starts from the numbers the first one left.
    for (int round = 0; round < 2 && !history->state().isEmpty(); ++round) {
        // Cleared each round so that heard.last() below reflects only this round.
        heard.clear();
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("selectButton")));
        ASSERT_TRUE(viewSelecting(true));
        // A selectionChanged must have come when the mode turned on, with nothing selected yet.
        ASSERT_FALSE(heard.isEmpty());
        EXPECT_TRUE(heard.last().mode);
        EXPECT_EQ(heard.last().selected, 0);
        EXPECT_TRUE(root.home->historySelectionMode());

        end(GetParam().by);
        // end() asserts in its own frame, so a fatal failure there is caught here before waiting
        // on the mode.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return !tab->selectionMode(); }));
        ASSERT_TRUE(viewSelecting(false)) << "the view still shows selection mode";
        EXPECT_FALSE(heard.last().mode);
        EXPECT_FALSE(root.home->historySelectionMode());
    }
    // A tap on a row opens its details again.
    if (!history->state().isEmpty()) {
        // Outside selection mode a tap on a row opens the details panel instead of toggling a
        // tick.
        ASSERT_TRUE(clickItem(root.window, QStringLiteral("historyRow_") + idAt(0)));
        ASSERT_TRUE(dialogOpen());
        EXPECT_EQ(ui.navigator.topRoute()->objectName(), QStringLiteral("historyDetailsPanel"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, HistorySelectionEnds,
    ::testing::Values(SelectionEnd{"Cancel", EndBy::cancel}, SelectionEnd{"UntickingTheLastOne", EndBy::untickingTheLastOne},
        SelectionEnd{"DeletingEverySelected", EndBy::deletingEverySelected},
        SelectionEnd{"InvertingWithAllSelected", EndBy::invertingWithAllSelected}),
    test::NamedCase{});

// A selection of entries that the history then trims away: the bar never counts more than
// the list holds, and selecting ends.
TEST_F(HistorySelectionView, ATrimEndsSelectingAndTheBarNeverCountsMoreThanIsListed)
{
    // Alternating actions and fingerprints mean no entry repeats the one before it, so none folds:
    // 3 + 12 = 15 entries.
    for (int i = 0; i < 12; ++i)
        runTask(history->record(sent(i % 2 ? MediaAction::next : MediaAction::mute, i % 2 ? "aa" : "bb", "Den")));
    ASSERT_EQ(history->state().size(), 15);
    tab->enterSelectionMode();
    tab->selectAllVisible();
    ASSERT_TRUE(viewSelecting(true));
    EXPECT_EQ(tab->shownSelectedCount(), 15);

    // The next recording reads the lowered depth: adding volumeUp as the 16th entry trims the list
    // to 10, dropping selected entries while the mode is on.
    depth = HistoryNotifier::kMinDepth;
    runTask(history->record(sent(MediaAction::volumeUp, "aa", "Den")));
    ASSERT_EQ(history->state().size(), 10);
    ASSERT_TRUE(waitFor([&] { return !tab->selectionMode(); }));
    ASSERT_TRUE(viewSelecting(false));
    // Every snapshot the view heard, including those during the trim, has no more selected than
    // visible.
    for (const Heard& h : std::as_const(heard))
        EXPECT_LE(h.selected, h.visible);
    EXPECT_LE(tab->shownSelectedCount(), 10);
    // The bar's count text is checked too, as the number shown on screen.
    const QString shown = findItem(root.window, QStringLiteral("selectionCount"))->property("text").toString();
    EXPECT_LE(shown.toInt(), 10) << shown.toStdString();
}

TEST_F(HistoryTab, AFailedDeleteShowsTheErrorAndKeepsTheSelection)
{
    // Selection starts with row 1 ticked alone.
    tab->enterSelectionMode(idAt(1));
    // With the preferences blocked the delete fails: an error notice appears, all three entries
    // remain and the one selection is kept.
    home.blockPreferences();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("selectionDelete")));
    ASSERT_TRUE(dialogOpen());
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return ui.notices.isError(); }));
    EXPECT_NE(ui.notices.message(), QStringLiteral("Deleted permanently"));
    EXPECT_EQ(history->state().size(), 3);
    EXPECT_TRUE(tab->selectionMode());
    EXPECT_EQ(tab->shownSelectedCount(), 1);
    home.unblockPreferences();
}

TEST_F(HistoryTab, SelectAllIsOffWhenAllAreSelectedAndInvertThenEnds)
{
    tab->enterSelectionMode();
    tab->selectAllVisible();
    EXPECT_FALSE(tab->canSelectAll());
    // After selecting all, inverting leaves nothing selected, and that alone ends selection mode.
    tab->invertSelection();
    EXPECT_FALSE(tab->selectionMode());
    EXPECT_FALSE(root.home->historySelectionMode());
}

TEST_F(HistoryTab, TheDetailsUrlLineCopiesTheFullUrl)
{
    // The newest entry is the URL.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("historyRow_") + idAt(0)));
    ASSERT_TRUE(dialogOpen());
    // Clicking the URL line copies the whole URL, shows a notice and closes the details.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("detail_url")));
    ASSERT_TRUE(waitFor([&] { return ui.notices.message() == QStringLiteral("Copied to clipboard"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://www.example.com/watch?v=1"));
    EXPECT_TRUE(waitFor([&] { return !tab->detailsRoute().isOpen(); }));
}

TEST_F(HistoryTab, TheRowMenuButtonHasNoTooltipButItsNameAndRepeatShowsItsIcon)
{
    QQuickItem* row = findItem(root.window, QStringLiteral("historyRow_") + idAt(0));
    ASSERT_TRUE(row);
    QQuickItem* menu = nullptr;
    // findChildren walks all descendants, and the last match found is kept.
    for (QQuickItem* item : row->findChildren<QQuickItem*>()) {
        if (item->objectName() == QLatin1String("rowMenuButton"))
            menu = item;
    }
    ASSERT_TRUE(menu);
    // The tooltip shows the button's text; the row's button has none.
    EXPECT_TRUE(menu->property("text").toString().isEmpty());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(spoken);
    // Even without text, the accessible name reads Menu.
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Menu"));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("historyRow_") + idAt(0)));
    ASSERT_TRUE(dialogOpen());
    // Once the details are shown, the repeat icon is checked by its glyph from IconSet.
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* icon = findItem(root.window, QStringLiteral("detailsRepeatIcon"));
        return icon && icon->isVisible() && icon->property("text").toString() == IconSet::glyph("repeat");
    }));
    QAccessibleInterface* repeat = QAccessible::queryAccessibleInterface(findItem(root.window, QStringLiteral("detailsRepeat")));
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->text(QAccessible::Name), QStringLiteral("Repeat"));
}

TEST_F(HistoryTab, LeavingTheTabEndsSelecting)
{
    tab->enterSelectionMode(idAt(0));
    // Index 0 leaves the history tab, and selection mode ends at once, with no wait needed.
    root.home->selectTab(0);
    EXPECT_FALSE(tab->selectionMode());
}

TEST_F(HistoryTab, ClearIsOfferedOnlyWhileThereIsSomethingToClear)
{
    // Three entries are listed, so Clear is enabled.
    EXPECT_TRUE(root.home->actionEnabled());
    runTask(history->clearAll());
    ASSERT_TRUE(waitFor([&] { return !root.home->actionEnabled(); }));
    QQuickItem* clear = findItem(root.window, QStringLiteral("actionButton"));
    ASSERT_TRUE(clear);
    // Once the history is empty the button stays visible but disabled, and triggering the action
    // directly opens no dialog either.
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(clear->isEnabled());
    root.home->triggerAction();
    EXPECT_EQ(ui.navigator.openRoutes(), 0);

    // One new entry enables it again.
    runTask(history->record(sent(MediaAction::next, "aa", "Den")));
    EXPECT_TRUE(waitFor([&] { return root.home->actionEnabled(); }));
}

TEST_F(HistoryTab, RowsFollowARepeatFoldedIntoTheNewestEntryAndTheLanguage)
{
    // Same action, device and URL as the newest entry, so recording it folds into that entry: the
    // count stays 3 and the title shows (2).
    MediaHistoryEntry again = sent(MediaAction::openUrl, "aa", "Den");
    again.url = QStringLiteral("https://www.example.com/watch?v=1");
    runTask(history->record(again));
    ASSERT_EQ(history->state().size(), 3);
    EXPECT_EQ(tab->rows()->rows().front().title, QStringLiteral("Open URL (2)"));

    // A locale change retitles the rows; English is set back afterwards so later tests read
    // English titles.
    runTask(ui.texts.applyLocale(AppLocale::de));
    EXPECT_TRUE(waitFor([&] { return tab->rows()->rows().front().title == QStringLiteral("URL öffnen (2)"); }));
    runTask(ui.texts.applyLocale(AppLocale::en));
}

// Four pictures, each taken in English and German, as the check at the end expects.
const QStringList kShotNames{"history-mixed", "history-selecting", "history-details", "history-empty"};

TEST_F(HistoryTab, RightToLeftTheChipsStartAtTheRightEdge)
{
    runTask(ui.texts.applyLocale(AppLocale::ar));
    QQuickItem* bar = findItem(root.window, QStringLiteral("chipBar"));
    ASSERT_TRUE(bar);
    // The x of an item's right edge in the bar's coordinates.
    const auto rightOf = [bar](QQuickItem* item) { return item->mapToItem(bar, QPointF(item->width(), 0)).x(); };
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* all = findItem(root.window, QStringLiteral("chip_all"));
        QQuickItem* first = findItem(root.window, QStringLiteral("chip_0"));
        // Right to left, the all chip sits within 40 px of the bar's right edge, with the first
        // device chip to its left.
        return all && first && rightOf(all) > bar->width() - 40 && rightOf(first) < rightOf(all);
    }));
    runTask(ui.texts.applyLocale(AppLocale::en));
    QQuickItem* all = findItem(root.window, QStringLiteral("chip_all"));
    // Back in English, the all chip starts within 40 px of the bar's left edge.
    EXPECT_TRUE(waitFor([&] { return all->mapToItem(bar, QPointF(0, 0)).x() < 40; }));
}

// Pictures for people, under Xvfb with the default renderer, which must be chosen before
// the first window.
class HistoryShots : public HistoryTab
{
protected:
    void SetUp() override
    {
        // Unset before the base setup loads the window, so the default renderer is the one chosen.
        qunsetenv("QT_QUICK_BACKEND");
        HistoryTab::SetUp();
    }
    void save(const QString& name, const QString& tag) { test::saveShot(root.window, name + QLatin1Char('-') + tag); }
};

// Disabled so a normal run skips it; the test at the end runs it by its full name.
TEST_F(HistoryShots, DISABLED_Capture)
{
    ui.theme.setThemeMode(QStringLiteral("light"));
    for (const AppLocale locale : {AppLocale::en, AppLocale::de}) {
        runTask(ui.texts.applyLocale(locale));
        // Each picture's file name ends with the locale tag.
        const QString tag = localeTag(locale);
        save(QStringLiteral("history-mixed"), tag);
        tab->enterSelectionMode(idAt(0));
        // Rows 0 and 2 are ticked for the selecting picture.
        tab->toggleSelection(idAt(2));
        save(QStringLiteral("history-selecting"), tag);
        tab->exitSelectionMode();
        tab->showDetails(idAt(0));
        ASSERT_TRUE(dialogOpen());
        save(QStringLiteral("history-details"), tag);
        // The details are closed before the next locale, so each round starts from the plain list.
        ui.navigator.popToRoot();
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
    // The empty pictures are taken after clearing, once per locale.
    runTask(history->clearAll());
    for (const AppLocale locale : {AppLocale::en, AppLocale::de}) {
        runTask(ui.texts.applyLocale(locale));
        save(QStringLiteral("history-empty"), localeTag(locale));
    }
    runTask(ui.texts.applyLocale(AppLocale::en));
}

TEST(HistoryScreenshots, EmptyMixedSelectingAndDetailsInEnglishAndGerman)
{
    // Runs the capture case by its full name and expects a picture for each of the four names in
    // en and de.
    test::expectShotsFromChild(QStringLiteral("HistoryShots.DISABLED_Capture"),
        test::shotNames(kShotNames, {QStringLiteral("en"), QStringLiteral("de")}));
}

} // namespace
} // namespace couchwave
