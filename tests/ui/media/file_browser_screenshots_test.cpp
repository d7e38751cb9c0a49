/*
 * Renders the file browser page to image files, as a list and as a grid in light and dark themes,
 * over a fixed eight-file listing. The visible test passes the disabled Capture test's name and
 * the four expected shot names to expectShotsFromChild. Capture sets the theme and stores the grid
 * choice through a real SettingsNotifier over a temporary preferences file. It then loads a 900 by
 * 640 root, opens the browser route and saves a shot. It pops back to the root before moving to
 * the next combination.
 */
#include "ui/screenshot_fixture.h"
#include "ui/ui_fixture.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "support/run_task.h"
#include "ui/controls/theme.h"
#include "ui/media/file_browser_route.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

QList<MediaFileDto> listing()
{
    struct Entry
    {
        const char* name;
        std::optional<qint64> size;
    };
    // The entries mix gigabyte sizes, a missing size (Interview.m4a), a size of 4,294,967,296
    // bytes that needs 64 bits, and a capital MOV extension.
    const Entry entries[] = {{"Big Buck Bunny.mkv", 1'610'612'736}, {"Holiday 2026 - the whole trip, uncut.mp4", 734'003'200},
        {"Morning Light.flac", 31'457'280}, {"Podcast episode 112.mp3", 52'428'800}, {"Subtitles.srt", 48'000},
        {"Sintel.webm", 9'437'184}, {"Interview.m4a", std::nullopt}, {"Concert.MOV", 2'147'483'648LL * 2}};
    QList<MediaFileDto> files;
    // The first file gets a fixed time and each next one is three days older (86,400,000 ms × 3),
    // so the dates shown do not depend on the clock.
    qint64 modified = 1'781'449'500'000;
    for (const Entry& e : entries) {
        MediaFileDto f;
        f.name = QString::fromUtf8(e.name);
        f.ext = f.name.section(QLatin1Char('.'), -1);
        f.id = f.name;
        f.sizeBytes = e.size;
        f.modifiedMs = modified;
        modified -= 86'400'000LL * 3;
        files.append(f);
    }
    return files;
}

// Holds the route's coroutine until it ends; the picked file is dropped since no shot picks one.
QCoro::Task<void> browse(QCoro::Task<std::optional<MediaFileDto>> route)
{
    co_await route;
}

// Pictures of the file browser, as a list and as a grid, light and dark.
TEST(FileBrowserScreenshots, ListAndGridLightAndDark)
{
    test::expectShotsFromChild(QStringLiteral("FileBrowserScreenshots.DISABLED_Capture"),
        test::shotNames({QStringLiteral("file-browser-list"), QStringLiteral("file-browser-grid")},
            {QStringLiteral("light"), QStringLiteral("dark")}),
        {{QStringLiteral("file-browser-list-light"), QStringLiteral("file-browser-grid-light")},
            {QStringLiteral("file-browser-list-dark"), QStringLiteral("file-browser-grid-dark")}});
}

TEST(FileBrowserScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
    // Clears QT_QUICK_BACKEND so Qt Quick uses its default backend for these captures.
    qunsetenv("QT_QUICK_BACKEND");
    QTemporaryDir dir;
    auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    SettingsNotifier settings(*store, ui.texts);
    for (const bool dark : {false, true}) {
        ui.theme.setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        for (const bool grid : {false, true}) {
            // Stored before the root is loaded and the route opened, so the page opens already in
            // this view.
            test::runTask(settings.setGridView(grid));
            auto root = test::loadRoot(ui, 900, 640);
            ASSERT_TRUE(root.window);
            // page must outlive the shot: the route ends only when popToRoot below closes it.
            auto page = browse(openFileBrowser(ui.navigator, settings, ui.texts,
                {QStringLiteral("Living room"), listing(), true}));
            test::saveShot(root.window,
                QStringLiteral("file-browser-") + (grid ? QStringLiteral("grid") : QStringLiteral("list"))
                    + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
            ui.navigator.popToRoot();
            // Waiting for zero routes keeps the next root and page from overlapping this one.
            ASSERT_TRUE(test::waitFor([&] { return ui.navigator.openRoutes() == 0; }));
        }
    }
    // The theme is left on light so the shared ui objects end in the light mode.
    ui.theme.setThemeMode(QStringLiteral("light"));
}

} // namespace
} // namespace couchwave
