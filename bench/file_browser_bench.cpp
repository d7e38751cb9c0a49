// The file browser's page at its largest listing, 2,000 files: each sort the user picks is a
// sort and a reset of the rows, and the first screen of rows then writes its texts (sizes
// and ICU dates). Each figure should stay below one frame (16 ms). The anchor: a sort of
// the files' 2,000 sizes.

#include "bench_support.h"

#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/media/file_browser_model.h"
#include "ui/media/file_browser_route.h"
#include "ui/media/file_browser_rules.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace couchwave;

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
    TranslationSettings translations;
    SettingsNotifier settings(*store, translations);
    FileBrowserModel browser({QStringLiteral("Desk"), files, true}, settings, translations, nullptr);
    FileBrowserRows* rows = browser.files();

    const int runs = 200;
    volatile qsizetype sink = 0;
    const bench::Latency anchor = bench::measure(runs, [&](int) {
        std::vector<qint64> sizes;
        for (const MediaFileDto& f : files)
            sizes.push_back(f.sizeBytes.value_or(-1));
        std::sort(sizes.begin(), sizes.end());
        sink = qsizetype(sizes.size());
    });
    const int fields[] = {int(FileSortField::name), int(FileSortField::size), int(FileSortField::type),
        int(FileSortField::date)};
    const bench::Latency sorted = bench::measure(runs, [&](int i) {
        browser.selectSort(fields[i % 4]);
        sink = browser.shownCount();
    });
    bench::printBesideAnchor("sort and reset, 2000 files", sorted, anchor);

    const bench::Latency filtered = bench::measure(runs, [&](int i) {
        browser.setTypeFilter(i % 2 ? FileBrowserModel::kAllTypes : int(MediaFileType::video));
        sink = browser.shownCount();
    });
    bench::printBesideAnchor("filter and reset, 2000 files", filtered, anchor);

    // The rows of one screen after a reset, as the list asks for them.
    const int screenRows = 20;
    const bench::Latency firstScreen = bench::measure(runs / 4, [&](int i) {
        browser.selectSort(fields[i % 4]);
        for (int row = 0; row < screenRows; ++row)
            sink = rows->data(rows->index(row), FileBrowserRows::DetailsRole).toString().size();
    });
    bench::printBesideAnchor("sort, reset and 20 rows' texts, 2000 files", firstScreen, anchor);
    return 0;
}
