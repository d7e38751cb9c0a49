/*
 * Drives the history tab for QML. HistoryTabModel keeps its derived state in State: the built
 * filters, the chosen index, the visible entries and their ids, the selection and the row cache.
 * rebuild recomputes all of it from the history, the paired list and the translations. It pushes
 * the rows into HistoryRows and emits filtersChanged or selectionChanged only on real changes.
 * Every selection change runs through changeSelection, which reports the mode to the home page and
 * then rebuilds. Commands from rows, menus and the home page run as detached coroutines that guard
 * against the tab going away while they wait.
 */
#include "ui/history/history_tab_model.h"

#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/controls/icons.h"
#include "ui/history/history_clear.h"
#include "ui/history/history_details_model.h"
#include "ui/history/history_entries.h"
#include "ui/history/history_filters.h"
#include "ui/history/history_repeat.h"
#include "ui/history/history_row_cache.h"
#include "ui/shell/home_model.h"
#include "ui/shell/notices.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcHistoryTab, "HistoryTab")

namespace couchwave {

namespace {

QString resultName(MediaHistoryResult result)
{
    return enumName(result);
}

QString detailKindName(HistoryDetailKind kind)
{
    return enumName(kind);
}

} // namespace

// The filter choice itself lives in the shared HistoryFilterSelection; `filterIndex` is its
// position in `filters`, or -1 for all devices.
struct HistoryTabModel::State
{
    QList<HistoryDeviceFilter> filters;
    int filterIndex = -1;
    QList<MediaHistoryEntry> visible;
    QStringList visibleIds;
    HistorySelection selection;
    HistoryRowCache rowCache;
};

HistoryTabModel::HistoryTabModel(HistoryNotifier& history, FavoriteDevicesNotifier& favorites,
    NearbyDevicesNotifier* nearby, HistoryRepeater& repeater, HistoryFilterSelection& filterSelection,
    Navigator& navigator, Notices& notices, TranslationSettings& texts, const DateTimeFormatter& formatter,
    QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_favorites(favorites)
    , m_nearby(nearby)
    , m_repeater(repeater)
    , m_filterSelection(filterSelection)
    , m_navigator(navigator)
    , m_notices(notices)
    , m_texts(texts)
    , m_formatter(formatter)
    , m_state(std::make_unique<State>())
{
    // QML reads both through properties: it must never take them for its own to collect.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_rows, QJSEngine::CppOwnership);
    // Any change to the history or the paired list rebuilds everything.
    connect(&m_history, &NotifierBase::stateChanged, this, &HistoryTabModel::rebuild);
    connect(&m_favorites, &NotifierBase::stateChanged, this, &HistoryTabModel::rebuild);
    connect(&m_texts, &TranslationSettings::translationsChanged, this, [this] {
        // Cached rows hold times formatted in the old language, so they are dropped before
        // rebuilding.
        m_state->rowCache.clear();
        rebuild();
    });
    // Fills the state before QML first reads it.
    rebuild();
}

HistoryTabModel::~HistoryTabModel()
{
    // If the home page was told selection mode is on, it is told off, so it does not stay in that
    // mode after the tab is gone.
    if (m_reportedMode)
        Q_EMIT selectionModeChanged(false);
}

QVariantList HistoryTabModel::chips() const
{
    QVariantList chips;
    chips.reserve(m_state->filters.size());
    for (int i = 0; i < m_state->filters.size(); ++i) {
        const HistoryDeviceFilter& filter = m_state->filters.at(i);
        // Names are shortened for the chip only; the filter keeps the full name. With index -1, no
        // chip is selected.
        chips.append(QVariantMap{{QStringLiteral("name"), shortenDeviceName(filter.name)},
            {QStringLiteral("glyph"), filter.deviceType ? IconSet::glyph(deviceTypeIcon(filter.deviceType)) : QString()},
            {QStringLiteral("selected"), i == m_state->filterIndex}, {QStringLiteral("index"), i}});
    }
    return chips;
}

bool HistoryTabModel::showAllChip() const
{
    // With a single filter that device is always chosen, so the all-devices chip is hidden; an
    // empty list still shows it.
    return m_state->filters.size() != 1;
}

int HistoryTabModel::filterIndex() const
{
    return m_state->filterIndex;
}

bool HistoryTabModel::empty() const
{
    return m_state->visible.isEmpty();
}

bool HistoryTabModel::selectionMode() const
{
    return m_state->selection.mode();
}

void HistoryTabModel::rebuild()
{
    State& state = *m_state;
    // Snapshots of what the view last saw, compared at the end to decide which signals to emit.
    const QList<HistoryDeviceFilter> oldFilters = state.filters;
    const int oldFilterIndex = state.filterIndex;
    const bool wasEmpty = state.visible.isEmpty();
    const int oldSelectedCount = m_shownSelectedCount;
    const int oldVisibleCount = m_shownVisibleCount;

    const Translations texts = m_texts.currentTranslations();
    const QList<MediaHistoryEntry>& entries = m_history.state();
    const QList<FavoriteDevice>& favorites = m_favorites.state();
    state.filters = buildHistoryFilters(entries, favorites, texts);
    // The kept choice is mapped onto the new filters and written back at once, so it follows the
    // current list.
    state.filterIndex = restoreHistoryFilter(m_filterSelection, state.filters);
    m_filterSelection = historyFilterSelection(state.filterIndex, state.filters);
    state.visible.clear();
    state.visibleIds.clear();
    if (state.filterIndex >= 0) {
        const HistoryDeviceFilter& filter = state.filters.at(state.filterIndex);
        for (const MediaHistoryEntry& entry : entries) {
            if (matchesHistoryFilter(entry, filter))
                state.visible.append(entry);
        }
    } else {
        // Records zero devices for the all-devices choice, so restoreHistoryFilter's check for a
        // single device that became several never applies to it.
        m_filterSelection.deviceCount = 0;
        state.visible = entries;
    }
    // buildRows also refills visibleIds, so it must run after `visible` is set and before the
    // selection checks below.
    m_rows.replace(buildRows(texts));
    // Pruned against all entries, not just the visible ones, so rows of entries hidden by the
    // filter stay cached for when the filter changes.
    state.rowCache.prune(entries);

    // A selected entry that left the list (trimmed, cleared elsewhere) ends selecting,
    // after this frame.
    if (state.selection.mode() && state.selection.lostAny(state.visibleIds) && !m_exitPending) {
        // The flag keeps at most one timer pending. The timer checks again because the list may
        // have changed before it fires.
        m_exitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_exitPending = false;
            if (m_state->selection.mode() && m_state->selection.lostAny(m_state->visibleIds))
                exitSelectionMode();
        });
    }
    // Outside selection mode the bar keeps its last numbers while it fades out. It counts
    // only the selected entries still listed: those that left end selecting after this
    // frame, and until then the bar must not show more than the list holds.
    if (state.selection.mode()) {
        // Counts the rows marked selected, which are the selected entries still visible.
        m_shownSelectedCount = int(std::count_if(
            m_rows.rows().cbegin(), m_rows.rows().cend(), [](const HistoryRows::Row& row) { return row.selected; }));
        m_shownVisibleCount = int(state.visible.size());
    }
    // Only real changes reach the view: each one re-evaluates bindings of every row and
    // makes the chips anew.
    if (state.filters != oldFilters || state.filterIndex != oldFilterIndex || state.visible.isEmpty() != wasEmpty)
        Q_EMIT filtersChanged();
    // The mode is compared with the one the view last heard of: a selection change has
    // already flipped it before this rebuild runs.
    if (state.selection.mode() != m_viewMode || m_shownSelectedCount != oldSelectedCount
        || m_shownVisibleCount != oldVisibleCount) {
        // Remembers the mode the view has now heard of, for the next comparison.
        m_viewMode = state.selection.mode();
        Q_EMIT selectionChanged();
    }
}

std::vector<HistoryRows::Row> HistoryTabModel::buildRows(const Translations& texts)
{
    State& state = *m_state;
    const QList<FavoriteDevice>& favorites = m_favorites.state();
    // The locale tag and both lambdas are captured by reference; they are used only during the
    // loop below.
    const QString tag = localeTag(texts.locale());
    const HistoryRowCache::FormatTime formatTime = [&](const QDateTime& time) {
        return formatHistoryTime(time, m_formatter, tag);
    };
    const HistoryRowCache::Make make = [&](const MediaHistoryEntry& entry, const std::optional<QString>& name,
                                           const QString& timeText) {
        // Made rows always start unselected and the loop sets the flag afterwards, so cached rows
        // stay valid across selection changes.
        return HistoryRows::Row{entry.id, historyEntryTitle(entry, texts), historyRowSubtitle(entry, name, timeText),
            IconSet::glyph(historyCommandIcon(entry)), resultName(entry.result),
            historyResultLabel(entry.result, texts), historySpokenResult(entry, texts), false};
    };
    std::vector<HistoryRows::Row> rows;
    rows.reserve(size_t(state.visible.size()));
    // Only the all-devices view names each row's device; a filtered view leaves the name out.
    const bool named = state.filterIndex < 0;
    for (const MediaHistoryEntry& entry : std::as_const(state.visible)) {
        // visibleIds follows `visible` exactly, which selectAll, invert and lostAny rely on.
        state.visibleIds.append(entry.id);
        const std::optional<QString> name =
            named ? std::optional(shortenDeviceName(historyDeviceName(entry, favorites, texts))) : std::nullopt;
        // The cache formats the time again only for a new or changed entry; a changed device name
        // alone reuses the kept time text.
        HistoryRows::Row row = state.rowCache.row(entry, name, formatTime, make);
        row.selected = state.selection.contains(entry.id);
        rows.push_back(std::move(row));
    }
    return rows;
}

void HistoryTabModel::setSelectionMode(bool mode)
{
    // Emits only on a change, so the home page hears each flip once.
    if (mode == m_reportedMode)
        return;
    m_reportedMode = mode;
    Q_EMIT selectionModeChanged(mode);
}

void HistoryTabModel::changeSelection(const std::function<void()>& change)
{
    // The mode is reported before the rebuild, which then compares it with m_viewMode to refresh
    // the selection bar.
    change();
    setSelectionMode(m_state->selection.mode());
    rebuild();
}

void HistoryTabModel::selectFilter(int index)
{
    // Changing the filter ends any selection first.
    if (m_state->selection.mode())
        exitSelectionMode();
    // Written to the kept choice, not to filterIndex; rebuild maps it back by fingerprint. An
    // index out of range means all devices.
    m_filterSelection = historyFilterSelection(index, m_state->filters);
    rebuild();
}

void HistoryTabModel::enterSelectionMode(const QString& entryId)
{
    // An empty id from QML enters the mode with nothing selected.
    changeSelection([&] { m_state->selection.enter(entryId.isEmpty() ? std::nullopt : std::optional(entryId)); });
}

void HistoryTabModel::toggleSelection(const QString& entryId)
{
    changeSelection([&] { m_state->selection.toggle(entryId); });
}

void HistoryTabModel::onRowTap(const QString& entryId)
{
    if (m_state->selection.mode())
        toggleSelection(entryId);
    else
        showDetails(entryId);
}

void HistoryTabModel::onRowLongPress(const QString& entryId)
{
    changeSelection([&] { m_state->selection.longPress(entryId); });
}

void HistoryTabModel::selectAllVisible()
{
    changeSelection([&] { m_state->selection.selectAll(m_state->visibleIds); });
}

void HistoryTabModel::invertSelection()
{
    changeSelection([&] { m_state->selection.invert(m_state->visibleIds); });
}

void HistoryTabModel::exitSelectionMode()
{
    // With nothing selected outside the mode, returns without a rebuild.
    if (!m_state->selection.mode() && m_state->selection.ids().isEmpty())
        return;
    changeSelection([&] { m_state->selection.exit(); });
}

void HistoryTabModel::onHomeTabChanged(int tab)
{
    if (tab != int(HomeTabIndex::history))
        exitSelectionMode();
}

void HistoryTabModel::deleteSelected()
{
    runDetached(deleteSelectedEntries(),
        lcHistoryTab(), QStringLiteral("Deleting history entries failed:"), errorNotice(m_notices));
}

QCoro::Task<void> HistoryTabModel::deleteSelectedEntries()
{
    // The ids are copied before the first wait, so later selection changes do not alter what is
    // deleted.
    const QSet<QString> ids = m_state->selection.ids();
    if (ids.isEmpty())
        co_return;
    // The tab may be destroyed during the dialog or the write. `self` turns null then, and the
    // long-lived objects are reached only through the references taken here.
    QPointer<HistoryTabModel> self(this);
    // These outlive the tab, which may go while the dialog or the write runs.
    Navigator& navigator = m_navigator;
    Notices& notices = m_notices;
    HistoryNotifier& history = m_history;
    const Translations texts = m_texts.currentTranslations();
    auto asking = confirmHistoryChange(navigator, texts.common().deleteSelectedConfirm(), texts);
    const bool confirmed = co_await asking;
    if (!confirmed)
        co_return;
    std::optional<QString> failure;
    try {
        // Only std::exception failures are caught here; others leave this coroutine.
        auto deleting = history.mutate([ids](const MediaHistoryEntry& entry) { return ids.contains(entry.id); });
        co_await deleting;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Nothing was deleted: the error shows and the selection stays for another try.
    if (failure) {
        notices.showError(*failure);
        co_return;
    }
    // One entry gets the single-entry text, several get the counted one.
    notices.show(ids.size() == 1 ? texts.common().deletedPermanently() : texts.history().deletedPermanently(int(ids.size())));
    // Ends the selection only if the tab still exists.
    if (self)
        self->exitSelectionMode();
}

void HistoryTabModel::onRowMenu(const QString& entryId, const QString& item)
{
    // Unknown menu items are ignored.
    if (item == QLatin1String("repeat")) {
        repeatEntry(entryId);
    } else if (item == QLatin1String("details")) {
        showDetails(entryId);
    } else if (item == QLatin1String("delete")) {
        // At once, without asking; only a failed write is shown.
        runDetached(m_history.removeEntry(entryId), lcHistoryTab(), QStringLiteral("Deleting a history entry failed:"),
            errorNotice(m_notices));
    }
}

void HistoryTabModel::showDetails(const QString& entryId)
{
    runDetached(openDetails(entryId),
        lcHistoryTab(), QStringLiteral("Showing the entry failed:"), errorNotice(m_notices));
}

void HistoryTabModel::repeatEntry(const QString& entryId)
{
    runDetached(repeat(entryId), lcHistoryTab(), QStringLiteral("Repeating a command failed:"), errorNotice(m_notices));
}

namespace {

std::optional<MediaHistoryEntry> findEntry(const QList<MediaHistoryEntry>& entries, const QString& id)
{
    const auto found =
        std::find_if(entries.cbegin(), entries.cend(), [&](const MediaHistoryEntry& e) { return e.id == id; });
    // Returns a copy, so the entry stays usable across waits while the history list changes.
    return found == entries.cend() ? std::nullopt : std::optional(*found);
}

RepeatTarget repeatTarget(MediaHistoryEntry entry, const QList<FavoriteDevice>& favorites,
    const NearbyDevicesNotifier* nearby, const Translations& texts)
{
    // The full, unshortened device name, for the notices.
    RepeatTarget target{entry, historyDeviceName(entry, favorites, texts), std::nullopt, std::nullopt};
    // Each match overwrites the previous one, so the last matching paired record and nearby device
    // win. Without a fingerprint or a nearby list, both stay empty and an outgoing repeat reports
    // the device offline.
    for (const FavoriteDevice& favorite : favorites) {
        if (entry.fingerprint && sameFingerprint(favorite.fingerprint, entry.fingerprint))
            target.paired = favorite;
    }
    if (nearby && entry.fingerprint) {
        for (const Device& device : nearby->orderedDevices()) {
            if (sameFingerprint(device.fingerprint, entry.fingerprint))
                target.nearby = device;
        }
    }
    return target;
}

QVariantList detailLines(const HistoryRowContent& content, const MediaHistoryEntry& entry)
{
    QVariantList lines;
    for (const HistoryDetail& detail : content.details) {
        // The tooltip shows the raw value only when it differs from the displayed text.
        const bool differs = detail.value && *detail.value != detail.text;
        // A status line is flagged as an error for any result other than performed.
        lines.append(QVariantMap{{QStringLiteral("kind"), detailKindName(detail.kind)},
            {QStringLiteral("text"), detail.text},
            {QStringLiteral("value"), detail.value ? QVariant(*detail.value) : QVariant()},
            {QStringLiteral("tooltip"), differs ? *detail.value : QString()},
            {QStringLiteral("glyph"), IconSet::glyph(historyDetailIcon(detail.kind, entry))},
            {QStringLiteral("error"),
                detail.kind == HistoryDetailKind::status && entry.result != MediaHistoryResult::performed}});
    }
    return lines;
}

} // namespace

// Coroutine parameters are taken by value so they stay valid across suspensions.
QCoro::Task<void> HistoryTabModel::openDetails(QString entryId)
{
    const std::optional<MediaHistoryEntry> entry = findEntry(m_history.state(), entryId);
    if (!entry)
        co_return;
    const Translations texts = m_texts.currentTranslations();
    // The sheet always names the device in full, whatever the filter.
    const QString name = historyDeviceName(*entry, m_favorites.state(), texts);
    const HistoryRowContent content = historyRowContent(*entry, name, texts, m_formatter);
    auto model = std::make_unique<HistoryDetailsModel>(
        content.title, detailLines(content, *entry), m_notices, texts.common().copiedToClipboard());
    // The model is handed to the route. The raw pointer lets it learn its route handle once the
    // sheet is open.
    HistoryDetailsModel* details = model.get();
    auto sheet = m_navigator.open<QString>(
        Route::sheet(QStringLiteral("HistoryDetailsPanel")).withModel(std::move(model)));
    details->setRoute(sheet.handle);
    m_detailsRoute = sheet.handle;
    QPointer<HistoryTabModel> self(this);
    const std::optional<QString> answer = co_await sheet.result;
    // Repeats only on the sheet's repeat answer and only while the tab exists. repeat looks the
    // entry up again, so an entry deleted meanwhile is skipped.
    if (!self || answer != HistoryDetailsModel::kRepeat)
        co_return;
    auto repeating = repeat(entryId);
    co_await repeating;
}

QCoro::Task<void> HistoryTabModel::repeat(QString entryId)
{
    const std::optional<MediaHistoryEntry> entry = findEntry(m_history.state(), entryId);
    if (!entry)
        co_return;
    const Translations texts = m_texts.currentTranslations();
    RepeatTarget target = repeatTarget(*entry, m_favorites.state(), m_nearby, texts);
    QPointer<HistoryTabModel> self(this);
    HistoryRepeater& repeater = m_repeater;
    // `stillShown` reports, whenever the repeater asks, whether the tab still exists.
    auto repeating = repeater.repeatEntry(std::move(target), [self] { return !self.isNull(); });
    co_await repeating;
}

void HistoryTabModel::clearHistory()
{
    runDetached(clearFromHomeButton(),
        lcHistoryTab(), QStringLiteral("Clearing the history failed:"), errorNotice(m_notices));
}

QCoro::Task<void> HistoryTabModel::clearFromHomeButton()
{
    // The choice is copied so the dialog works on the filter shown when Clear was pressed. It is
    // passed as whether all devices are shown, plus the chosen device's name and fingerprint.
    const HistoryFilterSelection kept = m_filterSelection;
    auto clearing = confirmClearHistory(m_navigator, m_notices, m_history,
        m_texts.currentTranslations(), kept.index < 0, kept.name, kept.fingerprint);
    co_await clearing;
}

void attachHistoryTab(HomeModel& home, HistoryTabModel& tab)
{
    home.setTabModel(HomeTabIndex::history, &tab);
    // Clear is offered only while the chosen filter shows something to clear.
    const auto offerClear = [&home, &tab] {
        // An empty handler withdraws the action. rebuild emits filtersChanged whenever emptiness
        // flips, which keeps this offer current.
        home.setActionHandler(QStringLiteral("clear"),
            tab.empty() ? std::function<void()>() : std::function<void()>([&tab] { tab.clearHistory(); }));
    };
    offerClear();
    QObject::connect(&tab, &HistoryTabModel::filtersChanged, &home, offerClear);
    QObject::connect(&tab, &HistoryTabModel::selectionModeChanged, &home, &HomeModel::setHistorySelectionMode);
    // The home page's current tab is read on each change and passed on; any tab other than history
    // ends the selection.
    QObject::connect(&home, &HomeModel::tabChanged, &tab, [&home, &tab] { tab.onHomeTabChanged(home.tab()); });
}

} // namespace couchwave
