/*
 * Tests the file browser in two layers: FileBrowserModel on its own, over a real SettingsNotifier
 * backed by a preferences file in a temporary folder, and then the QML page opened through
 * openFileBrowser in a loaded root window. The model tests check that each sort or filter action
 * resets the rows once and leaves the expected order and counts. They also check that rows expose
 * badge, size and details text, that the grid choice is written to disk and shared by every
 * browser, and that choose answers the shown row only once. The page tests use keys and clicks and
 * check what the route returns. Their fixture fails any test that caused QML warnings.
 */
#include "ui/ui_fixture.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "ui/media/file_browser_model.h"
#include "ui/media/file_browser_route.h"
#include "ui/media/file_browser_rules.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// The id gets a prefix and a folder label is set, so the choice test compares whole records, not
// just names.
MediaFileDto file(const char* name, std::optional<qint64> size = std::nullopt, std::optional<qint64> modified = std::nullopt)
{
    MediaFileDto f;
    f.name = QString::fromUtf8(name);
    f.ext = f.name.section(QLatin1Char('.'), -1);
    f.id = QStringLiteral("id-") + f.name;
    f.folderLabel = QStringLiteral("Videos");
    f.sizeBytes = size;
    f.modifiedMs = modified;
    return f;
}

// a.MP4 has neither size nor time; e.flac has 1536 bytes and a real time, so it is the only row
// with full details.
const QList<MediaFileDto> kListing{file("b.mp3", 0, 5), file("C.mkv", 10, 1), file("a.MP4"), file("d.mkv", 0, 5),
    file("e.flac", 1536, 1'781'449'500'000)};

// Reads the rows the model shows now, after its filter and sort.
QStringList shownNames(FileBrowserModel& model)
{
    QStringList names;
    for (const MediaFileDto& f : model.files()->files())
        names.append(f.name);
    return names;
}

// A real settings notifier over a store in a temporary folder.
class FileBrowserSettings : public ::testing::Test
{
protected:
    test::UiObjects ui;
    // The default input has no device name, the whole kListing and the flag off; each choice is
    // appended to chosen.
    std::unique_ptr<FileBrowserModel> browser(FileBrowserInput input = {std::nullopt, kListing, false})
    {
        return std::make_unique<FileBrowserModel>(std::move(input), settings, ui.texts,
            [this](const MediaFileDto& f) { chosen.append(f); });
    }

    // Members are built in declaration order: dir before path, path before store, store before
    // settings, and ui first since settings takes ui.texts. Moving any of them up would build it
    // from a member not yet constructed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open(path);
    SettingsNotifier settings{*store, ui.texts};
    QList<MediaFileDto> chosen;
};

// Every action rebuilds the rows whole, in the order and filter it leaves.
TEST_F(FileBrowserSettings, TheChipsAndTheSortMenuRebuildTheRows)
{
    auto model = browser();
    // Counts modelReset on the rows, to show each action rebuilds them whole instead of moving
    // rows.
    QSignalSpy resets(model->files(), &QAbstractItemModel::modelReset);
    struct Step
    {
        const char* what;
        std::function<void(FileBrowserModel&)> act;
        FileSortField field;
        bool ascending;
        QStringList shown;
    };
    // Each helper makes a closure; selectSort and setTypeFilter take ints, so the enum values are
    // cast.
    const auto sortBy = [](FileSortField f) { return [f](FileBrowserModel& m) { m.selectSort(int(f)); }; };
    const auto filter = [](int type) { return [type](FileBrowserModel& m) { m.setTypeFilter(type); }; };
    // Traced: picking a new field starts ascending, picking the same field again turns it
    // descending, and picking another field goes back to ascending. Filters keep the sort, and the
    // sort keeps the filter. Under the date sort, a.MP4 with no time comes first, and b.mp3 and
    // d.mkv tie at 5 and stay in name order.
    const std::vector<Step> steps{
        {"size", sortBy(FileSortField::size), FileSortField::size, true,
            {"a.MP4", "b.mp3", "d.mkv", "C.mkv", "e.flac"}},
        {"size again: descending, equal sizes Z to A", sortBy(FileSortField::size), FileSortField::size, false,
            {"e.flac", "C.mkv", "d.mkv", "b.mp3", "a.MP4"}},
        {"name: ascending again", sortBy(FileSortField::name), FileSortField::name, true,
            {"a.MP4", "b.mp3", "C.mkv", "d.mkv", "e.flac"}},
        {"audio", filter(int(MediaFileType::audio)), FileSortField::name, true, {"b.mp3", "e.flac"}},
        {"video leaves out the capital MP4", filter(int(MediaFileType::video)), FileSortField::name, true,
            {"C.mkv", "d.mkv"}},
        {"other", filter(int(MediaFileType::other)), FileSortField::name, true, {"a.MP4"}},
        {"date with the filter kept", sortBy(FileSortField::date), FileSortField::date, true, {"a.MP4"}},
        {"all", filter(FileBrowserModel::kAllTypes), FileSortField::date, true,
            {"a.MP4", "C.mkv", "b.mp3", "d.mkv", "e.flac"}},
    };
    // Before any action the rows are in ascending name order.
    EXPECT_EQ(shownNames(*model), (QStringList{"a.MP4", "b.mp3", "C.mkv", "d.mkv", "e.flac"}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype before = resets.size();
        step.act(*model);
        // Exactly one reset per action, even when the order shown does not change.
        EXPECT_EQ(resets.size(), before + 1);
        EXPECT_EQ(model->sortField(), int(step.field));
        EXPECT_EQ(model->ascending(), step.ascending);
        EXPECT_EQ(shownNames(*model), step.shown);
        EXPECT_EQ(model->shownCount(), step.shown.size());
        // listedCount stays the whole listing whatever the filter hides.
        EXPECT_EQ(model->listedCount(), kListing.size());
    }
}

TEST_F(FileBrowserSettings, AFilterThatMatchesNothingLeavesNoRowsButTheWholeCount)
{
    QList<MediaFileDto> videos;
    // Two thousand mp4 names, none of them audio, so the audio filter below empties the rows.
    for (int i = 0; i < 2000; ++i)
        videos.append(file(qPrintable(QStringLiteral("clip%1.mp4").arg(i))));
    auto model = browser({QStringLiteral("Desk"), videos, true});
    model->setTypeFilter(int(MediaFileType::audio));
    EXPECT_EQ(model->shownCount(), 0);
    // The listed count is the whole input even when no row is shown.
    EXPECT_EQ(model->listedCount(), 2000);
    EXPECT_TRUE(model->truncated());
    EXPECT_TRUE(model->remote());
    EXPECT_EQ(model->deviceName(), QStringLiteral("Desk"));
}

TEST_F(FileBrowserSettings, RowsShowTheBadgeSizeAndDate)
{
    auto model = browser();
    FileBrowserRows* rows = model->files();
    // Reads one role of one row as text.
    const auto at = [rows](int row, FileBrowserRows::Role role) { return rows->data(rows->index(row), role).toString(); };
    // Shown by name: a.MP4, b.mp3, C.mkv, d.mkv, e.flac.
    EXPECT_EQ(at(0, FileBrowserRows::BadgeRole), QStringLiteral("MP4"));
    // With no size and no time, details and size are empty strings, not "0 B".
    EXPECT_EQ(at(0, FileBrowserRows::DetailsRole), QString());
    EXPECT_EQ(at(0, FileBrowserRows::SizeRole), QString());
    EXPECT_EQ(at(1, FileBrowserRows::BadgeRole), QStringLiteral("MP3"));
    EXPECT_EQ(at(4, FileBrowserRows::NameRole), QStringLiteral("e.flac"));
    EXPECT_EQ(at(4, FileBrowserRows::SizeRole), QStringLiteral("1.5 KB"));
    // Details join the size and the English-formatted date with a bullet.
    EXPECT_EQ(at(4, FileBrowserRows::DetailsRole),
        QStringLiteral("1.5 KB \u2022 ") + formatFileDate(1'781'449'500'000, QStringLiteral("en")));

    const auto detailsOfOnly = [this](const MediaFileDto& f) {
        // A browser over the single given file, so row 0 is that file whatever the sort.
        auto one = browser({std::nullopt, {f}, false});
        return one->files()->data(one->files()->index(0), FileBrowserRows::DetailsRole).toString();
    };
    // With only a size there is no separator, just the size text.
    EXPECT_EQ(detailsOfOnly(file("x.mkv", 2048)), QStringLiteral("2.0 KB"));
    // Beyond what a date can hold, the time is left out.
    EXPECT_EQ(detailsOfOnly(file("y.mkv", std::nullopt, 9'000'000'000'000'000)), QString());
}

TEST_F(FileBrowserSettings, TheGridToggleIsStoredAndEveryBrowserFollowsIt)
{
    auto model = browser();
    EXPECT_FALSE(model->gridView());
    // The toggle's change arrives through the event loop, so the spy waits up to 5000 ms for it.
    QSignalSpy changes(model.get(), &FileBrowserModel::gridViewChanged);

    model->toggleGridView();
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_TRUE(model->gridView());
    EXPECT_TRUE(settings.state().gridView);
    // Opening the store again from path reads the file, so this proves grid_view was written to
    // disk, not just held in memory.
    EXPECT_EQ(PreferencesStore::open(path)->getBool(QStringLiteral("grid_view")), true);
    // The next browser opens in the view last chosen.
    EXPECT_TRUE(browser()->gridView());

    // A change made elsewhere reaches an open browser too.
    test::runTask(settings.setGridView(false));
    // Checked straight after runTask returns, without waiting on the spy.
    EXPECT_FALSE(model->gridView());
    EXPECT_EQ(PreferencesStore::open(path)->getBool(QStringLiteral("grid_view")), false);
}

TEST_F(FileBrowserSettings, ChoosingAnswersTheShownFileOnce)
{
    auto model = browser();
    // Under the size order the rows are a.MP4, b.mp3, d.mkv, C.mkv, e.flac.
    model->selectSort(int(FileSortField::size));
    // A row past the end answers nothing.
    model->choose(99);
    EXPECT_TRUE(chosen.isEmpty());
    // Row 3 is C.mkv; the later choose(0) adds nothing, so only the first valid choice is
    // answered.
    model->choose(3);
    model->choose(0);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first(), kListing.at(1)); // C.mkv, with its id and folder
}

// The real page in the window, opened through the route the panel uses.
class FileBrowserPage : public FileBrowserSettings
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs if the window did not load.
        root = test::loadRoot(ui, 800, 700);
        ASSERT_TRUE(root.window);
    }
    void TearDown() override
    {
        // Any route a test left open is popped here, so the route's coroutine can end while the
        // fixture's Picked records still exist.
        ui.navigator.popToRoot();
        waitFor([&] { return ui.navigator.openRoutes() == 0; });
        // The guard collects QML warnings over the whole test; any warning fails it and prints
        // them one per line.
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }

    // Keeps the route's answer together with the coroutine that writes it, so both live as long as
    // the fixture.
    struct Picked
    {
        bool done = false;
        std::optional<MediaFileDto> file;
        QCoro::Task<void> task;
    };
    static QCoro::Task<void> settle(QCoro::Task<std::optional<MediaFileDto>> route, Picked* out)
    {
        // file is set before done, so a waiter that sees done reads the final answer.
        out->file = co_await route;
        out->done = true;
    }

    // Opens the page and waits until it has risen into place. The answer is kept by the
    // fixture, so a route that closes only at tear-down still has it to write to.
    Picked* open(FileBrowserInput input)
    {
        // unique_ptr gives each Picked a fixed address even as the vector grows; the coroutine
        // writes through this raw pointer.
        Picked* picked = opened.emplace_back(std::make_unique<Picked>()).get();
        picked->task = settle(
            openFileBrowser(ui.navigator, settings, ui.texts, std::move(input)),
            picked);
        // Waits until the page is on top with y at 0 and opacity 1, so its opening animation has
        // ended before any key or click.
        const bool shown = waitFor([&] {
            QObject* top = ui.navigator.topRoute();
            return top && top->objectName() == QLatin1String("fileBrowserPage") && top->property("y").toDouble() == 0.0
                && top->property("opacity").toDouble() == 1.0;
        });
        EXPECT_TRUE(shown);
        // One more frame makes sure the page has been drawn before input is sent.
        EXPECT_TRUE(test::nextFrame(root.window));
        return picked;
    }

    QString textOf(const char* name) const
    {
        QQuickItem* item = findItem(root.window, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    test::QmlWarningGuard guard;
    test::LoadedRoot root;
    std::vector<std::unique_ptr<Picked>> opened;
};

TEST_F(FileBrowserPage, AFileIsPickedWithTheKeyboard)
{
    // With a device name and the flag set, the title carries the name and the truncated notice
    // counts all 5 listed files.
    auto picked = open({QStringLiteral("Living room"), kListing, true});
    EXPECT_EQ(textOf("fileBrowserTitle"), QStringLiteral("Living room: Open file"));
    EXPECT_EQ(textOf("truncatedNotice"),
        QStringLiteral("Showing the first 5 files. Choose fewer folders or file extensions to see all files."));
    ASSERT_TRUE(findItem(root.window, QStringLiteral("fileList")));
    // Rows exist, so the empty-listing label stays hidden.
    EXPECT_FALSE(findItem(root.window, QStringLiteral("noFilesLabel"))->isVisible());

    // The list has the focus when the page opens: the second row is b.mp3.
    QTest::keyClick(root.window, Qt::Key_Down);
    QTest::keyClick(root.window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return picked->done; }));
    ASSERT_TRUE(picked->file);
    // Row 1 in name order is b.mp3, which is kListing.at(0).
    EXPECT_EQ(*picked->file, kListing.at(0));
    ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
}

TEST_F(FileBrowserPage, TheGridButtonStoresTheGridAndAFilterCanEmptyIt)
{
    // No device name and the flag off: a plain title and no truncated notice.
    auto picked = open({std::nullopt, kListing, false});
    EXPECT_EQ(textOf("fileBrowserTitle"), QStringLiteral("Open file"));
    EXPECT_FALSE(findItem(root.window, QStringLiteral("truncatedNotice"))->isVisible());
    EXPECT_EQ(textOf("viewToggleButton"), QStringLiteral("Grid view"));

    ASSERT_TRUE(clickItem(root.window, QStringLiteral("viewToggleButton")));
    QQuickItem* grid = findItem(root.window, QStringLiteral("fileGrid"));
    ASSERT_TRUE(grid);
    // The grid may become visible a little after the click, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return grid->isVisible(); }));
    EXPECT_FALSE(findItem(root.window, QStringLiteral("fileList"))->isVisible());
    EXPECT_TRUE(settings.state().gridView);
    EXPECT_EQ(textOf("viewToggleButton"), QStringLiteral("List view"));
    // 800 wide: three columns of square cells.
    EXPECT_EQ(grid->property("columns").toInt(), 3);

    // The videos by name: C.mkv, d.mkv.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("filter_video")));
    // Under the video filter only C.mkv and d.mkv remain, so the grid count falls to 2.
    ASSERT_TRUE(waitFor([&] { return grid->property("count").toInt() == 2; }));
    EXPECT_EQ(findItem(root.window, QStringLiteral("file_0"))->property("text").toString(), QStringLiteral("C.mkv"));

    // file_1 is the second video, d.mkv, and a single click picks it.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("file_1")));
    ASSERT_TRUE(waitFor([&] { return picked->done; }));
    ASSERT_TRUE(picked->file);
    EXPECT_EQ(picked->file->name, QStringLiteral("d.mkv"));
}

// However the page goes without a choice, the route answers nothing.
TEST_F(FileBrowserPage, ClosingAnyWayAnswersNothing)
{
    // The third way pops routes from code; it captures the fixture by reference to reach the
    // navigator.
    const std::vector<std::pair<const char*, std::function<void(QQuickWindow*)>>> ways{
        {"close button", [](QQuickWindow* w) { ASSERT_TRUE(clickItem(w, QStringLiteral("closeButton"))); }},
        {"Escape", [](QQuickWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"the window going", [&](QQuickWindow*) { ui.navigator.popToRoot(); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        // Each way opens a fresh page; its Picked stays in the fixture, so a route that closes
        // late still has somewhere to write.
        auto picked = open({QStringLiteral("Den"), kListing, false});
        leave(root.window);
        ASSERT_TRUE(waitFor([&] { return picked->done; }));
        // An empty optional is the route's answer for closing without a choice.
        EXPECT_FALSE(picked->file);
        ASSERT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
    }
}

} // namespace
} // namespace couchwave
