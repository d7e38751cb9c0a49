// The file browser's page at its largest listing, 2,000 files: each sort the user picks is a
// sort and a reset of the rows, and the first screen of rows then writes its texts (sizes
// and ICU dates). Each figure should stay below one frame (16 ms). The anchor: a sort of
// the files' 2,000 sizes.

#include "bench_support.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/file_browser_model.h"
#include "ui/file_browser_route.h"
#include "ui/file_browser_rules.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace couchwave;

namespace {

template<typename F>
bench::Latency measure(int runs, F&& run)
{
    std::vector<qint64> nanos;
    nanos.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run(i);
        nanos.push_back(timer.nsecsElapsed());
    }
    return bench::latencyOf(std::move(nanos));
}

void print(const char* what, const bench::Latency& figure, const bench::Latency& anchor)
{
    std::printf("%-44s p50 %7.3f ms  p99 %7.3f ms  (anchor p50 %.3f ms, ratio %.1f)\n", what, figure.p50Ms,
        figure.p99Ms, anchor.p50Ms, anchor.p50Ms > 0 ? figure.p50Ms / anchor.p50Ms : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QRandomGenerator random(11);
    const QString exts[] = {QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("mp3"), QStringLiteral("flac"),
        QStringLiteral("srt")};
    QList<MediaFileDto> files;
    for (int i = 0; i < 2000; ++i) {
        MediaFileDto f;
        f.ext = exts[i % 5];
        f.name = QStringLiteral("Episode %1 - %2.").arg(random.bounded(5000)).arg(i) + f.ext;
        f.id = QString::number(i);
        f.sizeBytes = random.bounded(1 << 30);
        f.modifiedMs = 1'700'000'000'000LL + random.bounded(1 << 30);
        files.append(f);
    }

    QTemporaryDir dir;
    auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    SettingsNotifier settings(*store);
    FileBrowserModel browser({QStringLiteral("Desk"), files, true}, settings, TranslationSettings::instance(), nullptr);
    FileBrowserRows* rows = browser.files();

    const int runs = 200;
    volatile qsizetype sink = 0;
    const bench::Latency anchor = measure(runs, [&](int) {
        std::vector<qint64> sizes;
        for (const MediaFileDto& f : files)
            sizes.push_back(f.sizeBytes.value_or(-1));
        std::sort(sizes.begin(), sizes.end());
        sink = qsizetype(sizes.size());
    });
    const int fields[] = {int(FileSortField::name), int(FileSortField::size), int(FileSortField::type),
        int(FileSortField::date)};
    const bench::Latency sorted = measure(runs, [&](int i) {
        browser.selectSort(fields[i % 4]);
        sink = browser.shownCount();
    });
    print("sort and reset, 2000 files", sorted, anchor);

    const bench::Latency filtered = measure(runs, [&](int i) {
        browser.setTypeFilter(i % 2 ? FileBrowserModel::kAllTypes : int(MediaFileType::video));
        sink = browser.shownCount();
    });
    print("filter and reset, 2000 files", filtered, anchor);

    // The rows of one screen after a reset, as the list asks for them.
    const int screenRows = 20;
    const bench::Latency firstScreen = measure(runs / 4, [&](int i) {
        browser.selectSort(fields[i % 4]);
        for (int row = 0; row < screenRows; ++row)
            sink = rows->data(rows->index(row), FileBrowserRows::DetailsRole).toString().size();
    });
    print("sort, reset and 20 rows' texts, 2000 files", firstScreen, anchor);
    return 0;
}
