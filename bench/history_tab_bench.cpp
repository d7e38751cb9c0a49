// How long the history tab takes to build its device filters and rows for 1000 entries
// (the most the history keeps), beside a frame of 60 Hz (16.7 ms): opening the tab formats
// every row; a chip tap and a selection change rebuild the tab on the loop.
#include "bench_support.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/preferences_store.h"
#include "i18n/translation_settings.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/date_time_formatter.h"
#include "ui/history_filters.h"
#include "ui/history_repeat.h"
#include "ui/history_tab_model.h"
#include "ui/navigator.h"
#include "ui/snackbar_service.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace couchwave;

namespace {

constexpr int kEntries = 1000;
constexpr int kDevices = 12;
constexpr int kRuns = 60;
constexpr double kFrameMs = 1000.0 / 60;

class NoRemote final : public RemoteCommands
{
public:
    QCoro::Task<void> sendMediaAction(MediaAction, Device) override { co_return; }
    QCoro::Task<void> openUrl(Device, QString) override { co_return; }
    QCoro::Task<void> openFile(QString, QString, Device) override { co_return; }
};

class NoUrls final : public UrlLauncher
{
public:
    QCoro::Task<bool> launch(QUrl) override { co_return false; }
};

QStringList storedHistory()
{
    QStringList texts;
    const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < kEntries; ++i) {
        MediaHistoryEntry e;
        e.id = QStringLiteral("entry%1").arg(i);
        e.command = MediaAction(i % 9);
        e.direction = MediaHistoryDirection(i % 3);
        e.result = MediaHistoryResult(i % 3);
        e.timestamp = start.addSecs(-60 * i);
        if (i % 7 != 0) {
            e.fingerprint = QStringLiteral("%1").arg(i % kDevices, 40, 16, QLatin1Char('0'));
            e.alias = QStringLiteral("Device number %1 in the living room").arg(i % kDevices);
        }
        e.deviceType = DeviceType::windows;
        if (e.command == MediaAction::openUrl)
            e.url = QStringLiteral("https://www.example.com/watch?v=%1").arg(i);
        texts.append(toJsonText(e));
    }
    return texts;
}

template<typename F>
bench::Latency timed(F&& step)
{
    return bench::measure(kRuns, std::forward<F>(step));
}

void print(const char* what, bench::Latency latency)
{
    std::printf("%-44s p50 %7.3f ms  p99 %7.3f ms   p50/frame %5.2f\n", what, latency.p50Ms, latency.p99Ms,
        latency.p50Ms / kFrameMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    bool stored = false;
    auto seeding = [](PreferencesStore& s, bool* done) -> QCoro::Task<void> {
        co_await s.setStringList(QStringLiteral("history"), storedHistory());
        *done = true;
    }(*store, &stored);
    while (!stored)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    HistoryNotifier history(*store, [] { return HistorySettings{kEntries, true}; });
    FavoriteDevicesNotifier favorites(*store);
    NoRemote remote;
    NoUrls urls;
    NativeMediaBridge bridge;
    MediaIdTable mediaIds;
    HistoryFilterSelection filter;
    IcuDateTimeFormatter formatter;
    HistoryRepeater repeater(HistoryRepeatParts{
        .remote = remote,
        .bridge = bridge,
        .urls = urls,
        .history = history,
        .mediaIds = mediaIds,
        .notices = SnackbarService::instance(),
        .thisDevice = [] { return Device{}; },
        .mediaLibrary = [] { return MediaLibrarySettings{}; },
        .texts = [] { return TranslationSettings::instance().currentTranslations(); },
        .accessibilityError = {},
    });
    const HistoryTabParts parts{
        .history = history,
        .favorites = favorites,
        .nearby = nullptr,
        .repeater = repeater,
        .filterSelection = filter,
        .navigator = Navigator::instance(),
        .notices = SnackbarService::instance(),
        .texts = TranslationSettings::instance(),
        .formatter = formatter,
    };
    HistoryTabModel tab(parts);

    std::printf("History tab over %lld entries of %d devices (%d runs each; a frame is %.1f ms)\n",
        qlonglong(history.state().size()), kDevices, kRuns, kFrameMs);
    const Translations texts = TranslationSettings::instance().currentTranslations();
    print("device filters only", timed([&](int) { (void)buildHistoryFilters(history.state(), {}, texts); }));
    print("new tab, first build (every row formatted)", timed([&](int) { HistoryTabModel fresh(parts); }));
    print("tab rebuild, all devices (rows replaced)", timed([&](int i) { tab.selectFilter(i % 2 ? -1 : 0); }));
    tab.selectFilter(-1);
    tab.enterSelectionMode(QStringLiteral("entry1"));
    print("tab rebuild, selection change (same rows)", timed([&](int) { tab.toggleSelection(QStringLiteral("entry2")); }));
    return 0;
}
