// The screens' list rules at their largest inputs: the media tab's sort, and its whole build
// (sort and row models), with 500 nearby devices (200 of them paired) and the file browser's sort of 2,000 files. Each
// figure should stay below one frame (16 ms). The anchors: a deep copy of the devices, and
// a sort of the files' 2,000 sizes.

#include "bench_support.h"

#include "ui/file_browser_rules.h"
#include "ui/media_tab_model.h"
#include "ui/media_tab_rules.h"
#include "i18n/translation_settings.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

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
        run();
        nanos.push_back(timer.nsecsElapsed());
    }
    return bench::latencyOf(std::move(nanos));
}

void print(const char* what, const bench::Latency& figure, const bench::Latency& anchor)
{
    std::printf("%-40s p50 %7.3f ms  p99 %7.3f ms  (anchor p50 %.3f ms, ratio %.1f)\n", what, figure.p50Ms,
        figure.p99Ms, anchor.p50Ms, anchor.p50Ms > 0 ? figure.p50Ms / anchor.p50Ms : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QRandomGenerator random(7);

    MediaTabInputs inputs;
    const DeviceType types[] = {DeviceType::mac, DeviceType::windows, DeviceType::linux, DeviceType::android};
    for (int i = 0; i < 500; ++i) {
        Device d;
        d.fingerprint = QString::number(random.generate64(), 16);
        d.alias = QStringLiteral("Device ") + QString::number(i);
        d.ip = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250);
        d.deviceType = types[i % 4];
        inputs.nearby.append(d);
        if (i % 5 < 2) {
            FavoriteDevice f;
            f.fingerprint = d.fingerprint;
            f.alias = d.alias;
            f.pairId = QStringLiteral("p");
            f.hideDevice = i % 7 == 0;
            inputs.paired.prepend(f);
        }
    }
    inputs.hideDeviceTypes = 1 << int(DeviceType::windows);

    QList<MediaFileDto> files;
    for (int i = 0; i < 2000; ++i) {
        MediaFileDto f;
        f.name = QStringLiteral("Episode %1 - %2.mkv").arg(random.bounded(5000)).arg(i);
        f.ext = i % 3 == 0 ? QStringLiteral("mp3") : QStringLiteral("mkv");
        f.sizeBytes = random.bounded(1 << 30);
        f.modifiedMs = 1'700'000'000'000LL + random.bounded(1 << 30);
        files.append(f);
    }

    const int runs = 200;
    volatile qsizetype sink = 0;
    const bench::Latency mediaAnchor = measure(runs, [&] {
        QList<Device> copy = inputs.nearby;
        copy.detach();
        sink = copy.size();
    });
    const bench::Latency media = measure(runs, [&] { sink = sortMediaDevices(inputs).main.size(); });
    print("media tab, 500 devices", media, mediaAnchor);

    // The whole build of the tab's two row models, as a change of the lists runs it: the
    // inputs alternate, so each run rebuilds the rows.
    MediaTabInputs other = inputs;
    other.hideUnpaired = true;
    bool flip = false;
    MediaTabModel::Parts parts;
    parts.inputs = [&] { return (flip = !flip) ? other : inputs; };
    MediaTabModel tab(std::move(parts), TranslationSettings::instance());
    const bench::Latency built = measure(runs, [&] {
        tab.refresh();
        sink = tab.mainCount();
    });
    print("media tab build, 500 devices", built, mediaAnchor);

    const bench::Latency filesAnchor = measure(runs, [&] {
        std::vector<qint64> sizes;
        for (const MediaFileDto& f : files)
            sizes.push_back(f.sizeBytes.value_or(-1));
        std::sort(sizes.begin(), sizes.end());
        sink = qsizetype(sizes.size());
    });
    for (const auto& [name, field] : {std::pair{"file browser, 2000 files by name", FileSortField::name},
             std::pair{"file browser, 2000 files by size", FileSortField::size}}) {
        const bench::Latency sorted = measure(runs, [&, f = field] {
            sink = visibleFiles(files, std::nullopt, f, false).size();
        });
        print(name, sorted, filesAnchor);
    }
    return 0;
}
