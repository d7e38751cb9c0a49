// How long the history tab takes to build its device filters and rows for 1000 entries
// (the most the history keeps), beside a frame of 60 Hz (16.7 ms): opening the tab formats
// every row; a chip tap and a selection change rebuild the tab on the loop. Then the same in
// the window, each step with the frame it causes: opening the tab (which should stay under
// 100 ms), select all, invert, deleting selected entries and scrolling (under one frame).
// `history_tab_bench 10000` runs over a stored history of that many entries instead.
#include "bench_support.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/controls/date_time_formatter.h"
#include "ui/controls/theme.h"
#include "ui/history/history_filters.h"
#include "ui/history/history_repeat.h"
#include "ui/history/history_tab_model.h"
#include "ui/media/this_device_media.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_view.h"
#include "ui/shell/snackbar_service.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace couchwave;

namespace {

int kEntries = 1000;
constexpr int kDevices = 12;
constexpr int kRuns = 60;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kViewRuns = 20;
constexpr int kScrollFrames = 250;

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

// Returns once the window has drawn a frame after the step before: what the user waits
// for. (The offscreen platform asks for frames on a 5 ms timer, which is in the figures.)
void drawn(QQuickWindow& window)
{
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&swapped] { swapped = true; });
    window.update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(connection);
}

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Sets `*done` once `task` has ended.
QCoro::Task<void> flagged(QCoro::Task<void> task, bool* done)
{
    co_await task;
    *done = true;
}

// Records `entries` again, the oldest first, and returns once they are stored. They come back
// as the newest entries, with new ids.
void restore(HistoryNotifier& history, const QList<MediaHistoryEntry>& entries)
{
    bool restored = false;
    auto recording = [](HistoryNotifier& h, QList<MediaHistoryEntry> again, bool* done) -> QCoro::Task<void> {
        for (auto entry = again.crbegin(); entry != again.crend(); ++entry) {
            auto storing = h.record(*entry);
            co_await storing;
        }
        *done = true;
    }(history, entries, &restored);
    while (!restored)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void printView(const char* what, bench::Latency latency)
{
    std::printf("%-44s p50 %7.3f ms  p99 %7.3f ms   p99/frame %5.2f\n", what, latency.p50Ms, latency.p99Ms,
        latency.p99Ms / kFrameMs);
}

// The tab in a real window, each step timed with the frame it brings.
void benchmarkView(const WindowObjects& objects, HistoryTabModel& tab, HistoryNotifier& history)
{
    HomeModel home(nullptr, objects.navigator, objects.notices, objects.texts);
    RootView view(objects);
    if (!view.load(home)) {
        std::printf("the window did not load\n");
        return;
    }
    QQuickWindow& window = *view.window();
    window.resize(900, 700);
    window.show();
    attachHistoryTab(home, tab);
    drawn(window);

    std::printf("\nIn the window (each step with its frame; %d runs each)\n", kViewRuns);
    // The switch away is not the user's wait: only the way in is timed.
    std::vector<qint64> opening;
    for (int i = 0; i < kViewRuns; ++i) {
        home.selectTab(int(HomeTabIndex::media));
        drawn(window);
        QElapsedTimer timer;
        timer.start();
        home.selectTab(int(HomeTabIndex::history));
        drawn(window);
        opening.push_back(timer.nsecsElapsed());
    }
    printView("open the tab (its first screen of rows)", bench::latencyOf(std::move(opening)));

    std::vector<qint64> selectAll;
    std::vector<qint64> invert;
    std::vector<qint64> cancel;
    for (int i = 0; i < kViewRuns; ++i) {
        tab.enterSelectionMode();
        drawn(window);
        QElapsedTimer timer;
        timer.start();
        tab.selectAllVisible();
        drawn(window);
        selectAll.push_back(timer.nsecsElapsed());
        timer.restart();
        // Everything selected: invert ends selecting.
        tab.invertSelection();
        drawn(window);
        invert.push_back(timer.nsecsElapsed());
        tab.enterSelectionMode(history.state().at(i % history.state().size()).id);
        drawn(window);
        timer.restart();
        tab.exitSelectionMode();
        drawn(window);
        cancel.push_back(timer.nsecsElapsed());
    }
    printView("select all", bench::latencyOf(std::move(selectAll)));
    printView("invert with all selected (ends selecting)", bench::latencyOf(std::move(invert)));
    printView("cancel", bench::latencyOf(std::move(cancel)));

    // Ten entries a run (half of a shorter history), as the confirmed delete does it: removed,
    // then selecting ends. Each run puts its entries back, untimed, so that every run deletes
    // from a history of the same size; a recording keeps at most the deepest history, so a
    // longer one (which loses too few to matter) is left as it is.
    std::vector<qint64> deleting;
    qsizetype deletedEach = 0;
    for (int i = 0; i < kViewRuns; ++i) {
        const qsizetype size = history.state().size();
        const qsizetype count = std::clamp<qsizetype>(size / 2, 1, 10);
        const qsizetype stride = std::min<qsizetype>(3, size / count);
        deletedEach = count;
        tab.enterSelectionMode();
        QSet<QString> ids;
        QList<MediaHistoryEntry> deleted;
        for (qsizetype k = 0; k < count; ++k) {
            const MediaHistoryEntry& entry = history.state().at(k * stride);
            ids.insert(entry.id);
            deleted.append(entry);
            tab.toggleSelection(entry.id);
        }
        drawn(window);
        const qsizetype left = history.state().size() - ids.size();
        QElapsedTimer timer;
        timer.start();
        bool removed = false;
        auto removing =
            flagged(history.mutate([ids](const MediaHistoryEntry& e) { return ids.contains(e.id); }), &removed);
        while (!removed)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (history.state().size() != left)
            std::printf("the delete left %lld entries\n", qlonglong(history.state().size()));
        tab.exitSelectionMode();
        drawn(window);
        deleting.push_back(timer.nsecsElapsed());
        if (size > HistoryNotifier::kMaxDepth)
            continue;
        restore(history, deleted);
        if (history.state().size() != size)
            std::printf("the history holds %lld entries after putting back the deleted ones\n",
                qlonglong(history.state().size()));
        drawn(window);
    }
    const QByteArray deleteStep =
        QByteArrayLiteral("delete ") + QByteArray::number(deletedEach) + QByteArrayLiteral(" selected (store write included)");
    printView(deleteStep.constData(), bench::latencyOf(std::move(deleting)));

    // A scroll of the list, one step a frame, down and back up.
    QQuickItem* list = findItem(window.contentItem(), QStringLiteral("historyList"));
    if (!list)
        return;
    std::vector<qint64> frames;
    // A short history fits: it has nowhere to scroll to.
    const qreal end = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
    int over = 0;
    int overTwo = 0;
    for (int i = 0; i < kScrollFrames; ++i) {
        const int step = i < kScrollFrames / 2 ? i : kScrollFrames - i;
        QElapsedTimer timer;
        timer.start();
        list->setProperty("contentY", qMin(end, step * 40.0));
        drawn(window);
        const qint64 ns = timer.nsecsElapsed();
        frames.push_back(ns);
        over += double(ns) / 1e6 > kFrameMs;
        overTwo += double(ns) / 1e6 > 2 * kFrameMs;
    }
    printView("scroll, one step of 40 px a frame", bench::latencyOf(std::move(frames)));
    std::printf("%-44s %d of %d over one frame, %d over two\n", "scroll frames", over, kScrollFrames, overTwo);
}

} // namespace

int main(int argc, char** argv)
{
    // A window without a display; the software renderer, as the screen tests use it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    Navigator navigator;
    SnackbarService notices;
    TranslationSettings translations;
    ThemeController theme;
    if (argc > 1)
        kEntries = std::max(1, QByteArray(argv[1]).toInt());
    QTemporaryDir dir;
    auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    bool stored = false;
    auto seeding = [](PreferencesStore& s, bool* done) -> QCoro::Task<void> {
        auto storing = s.setStringList(QStringLiteral("history"), storedHistory());
        co_await storing;
        *done = true;
    }(*store, &stored);
    while (!stored)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    SystemClock clock;
    HistoryNotifier history(*store, [] { return HistorySettings{kEntries, true}; }, clock);
    FavoriteDevicesNotifier favorites(*store);
    NoRemote remote;
    NoUrls urls;
    PlatformChannel bareChannel;
    NativeMediaBridge bridge(bareChannel, clock);
    MediaIdTable mediaIds;
    HistoryFilterSelection filter;
    IcuDateTimeFormatter formatter;
    SettingsNotifier settings(*store, translations);
    BackEndMedia here(bridge, urls, settings, mediaIds, history, ScreenPrompts(navigator, notices, translations));
    const Notifier<Device> thisDevice{Device{}};
    HistoryRepeater repeater(remote, here, thisDevice, notices, translations);
    HistoryTabModel tab(history, favorites, nullptr, repeater, filter, navigator, notices, translations, formatter);

    std::printf("History tab over %lld entries of %d devices (%d runs each; a frame is %.1f ms)\n",
        qlonglong(history.state().size()), kDevices, kRuns, kFrameMs);
    const Translations texts = translations.currentTranslations();
    print("device filters only", timed([&](int) { (void)buildHistoryFilters(history.state(), {}, texts); }));
    print("new tab, first build (every row formatted)", timed([&](int) {
        HistoryTabModel fresh(history, favorites, nullptr, repeater, filter, navigator, notices, translations, formatter);
    }));
    print("tab rebuild, all devices (rows replaced)", timed([&](int i) { tab.selectFilter(i % 2 ? -1 : 0); }));
    tab.selectFilter(-1);
    // Two entries of the list, or the one a history of one holds.
    const QString firstId = history.state().constFirst().id;
    const QString secondId = history.state().at(std::min<qsizetype>(1, history.state().size() - 1)).id;
    tab.enterSelectionMode(firstId);
    print("tab rebuild, selection change (same rows)", timed([&](int) { tab.toggleSelection(secondId); }));
    print("enter selecting, select all", timed([&](int) {
        tab.enterSelectionMode();
        tab.selectAllVisible();
    }));
    print("enter, select all, invert (ends selecting)", timed([&](int) {
        tab.enterSelectionMode();
        tab.selectAllVisible();
        tab.invertSelection();
    }));
    tab.exitSelectionMode();

    benchmarkView(WindowObjects{navigator, notices, translations, theme}, tab, history);
    return 0;
}
