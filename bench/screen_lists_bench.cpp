// The screens' list rules at their largest inputs: the media tab's sort, and its whole build
// (sort and row models), with 500 nearby devices (200 of them paired) and the file browser's sort of 2,000 files. Each
// figure should stay below one frame (16 ms). The anchors: a deep copy of the devices, and
// a sort of the files' 2,000 sizes.

#include "bench_support.h"

#include "i18n/translation_settings.h"
#include "ui/media/file_browser_rules.h"
#include "ui/media/media_tab_model.h"
#include "ui/media/media_tab_rules.h"
#include "ui/media/media_tab_source.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace couchwave;

namespace {

// Gives the two inputs in turn, so each refresh builds the rows again.
class AlternatingSource final : public MediaTabSource
{
public:
    AlternatingSource(const MediaTabInputs& first, const MediaTabInputs& second) : m_first(first), m_second(second) {}
    MediaTabInputs inputs() const override { return (m_flip = !m_flip) ? m_second : m_first; }
    QString thisModel() const override { return {}; }
    QString thisName() const override { return {}; }
    bool scanning() const override { return false; }
    void scanNow() override {}
    void setHiddenTypes(int) override {}

private:
    const MediaTabInputs& m_first;
    const MediaTabInputs& m_second;
    mutable bool m_flip = false;
};

class NoRoutes final : public MediaTabRoutes
{
public:
    void openEntry(const DeviceListEntry&) override {}
    void openThisDevice() override {}
    void openHelp() override {}
};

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
    const bench::Latency mediaAnchor = bench::measure(runs, [&](int) {
        QList<Device> copy = inputs.nearby;
        copy.detach();
        sink = copy.size();
    });
    const bench::Latency media = bench::measure(runs, [&](int) { sink = sortMediaDevices(inputs).main.size(); });
    bench::printBesideAnchor("media tab, 500 devices", media, mediaAnchor);

    // The whole build of the tab's two row models, as a change of the lists runs it: the
    // inputs alternate, so each run rebuilds the rows.
    MediaTabInputs other = inputs;
    other.hideUnpaired = true;
    TranslationSettings translations;
    MediaTabModel tab(std::make_unique<AlternatingSource>(inputs, other), std::make_unique<NoRoutes>(), translations);
    const bench::Latency built = bench::measure(runs, [&](int) {
        tab.refresh();
        sink = tab.mainCount();
    });
    bench::printBesideAnchor("media tab build, 500 devices", built, mediaAnchor);

    const bench::Latency filesAnchor = bench::measure(runs, [&](int) {
        std::vector<qint64> sizes;
        for (const MediaFileDto& f : files)
            sizes.push_back(f.sizeBytes.value_or(-1));
        std::sort(sizes.begin(), sizes.end());
        sink = qsizetype(sizes.size());
    });
    for (const auto& [name, field] : {std::pair{"file browser, 2000 files by name", FileSortField::name},
             std::pair{"file browser, 2000 files by size", FileSortField::size}}) {
        const bench::Latency sorted = bench::measure(runs, [&, f = field](int) {
            sink = visibleFiles(files, std::nullopt, f, false).size();
        });
        bench::printBesideAnchor(name, sorted, filesAnchor);
    }
    return 0;
}
