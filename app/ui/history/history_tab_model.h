#pragma once

#include "ui/history/history_rows.h"
#include "ui/shell/navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace couchwave {

class DateTimeFormatter;
class FavoriteDevicesNotifier;
class HistoryNotifier;
class HistoryRepeater;
class HomeModel;
class NearbyDevicesNotifier;
class Notices;
class TranslationSettings;
class Translations;
struct HistoryFilterSelection;

// The history tab: the device chips, the visible entries newest first, selection mode and
// its bar, and each row's details, repeat and delete. Rebuilds on every change of the
// history, the paired and the nearby devices and the language.
class HistoryTabModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the history tab's model.")
    Q_PROPERTY(couchwave::HistoryRows* rows READ rows CONSTANT)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY filtersChanged)
    Q_PROPERTY(bool showAllChip READ showAllChip NOTIFY filtersChanged)
    Q_PROPERTY(int filterIndex READ filterIndex NOTIFY filtersChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY filtersChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int shownSelectedCount READ shownSelectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int shownVisibleCount READ shownVisibleCount NOTIFY selectionChanged)
    Q_PROPERTY(bool canSelectAll READ canSelectAll NOTIFY selectionChanged)
    Q_PROPERTY(bool showDeviceNames READ showDeviceNames NOTIFY filtersChanged)
public:
    // `nearby` may be null: no device counts as nearby. `filterSelection` is kept beyond the
    // tab, for the home page's Clear button. Everything given must outlive the tab.
    HistoryTabModel(HistoryNotifier& history, FavoriteDevicesNotifier& favorites, NearbyDevicesNotifier* nearby,
        HistoryRepeater& repeater, HistoryFilterSelection& filterSelection, Navigator& navigator, Notices& notices,
        TranslationSettings& texts, const DateTimeFormatter& formatter, QObject* parent = nullptr);
    ~HistoryTabModel() override;

    HistoryRows* rows() { return &m_rows; }
    // Each chip: name (shortened), glyph (empty without a device type), selected, index.
    QVariantList chips() const;
    // The chip for all devices shows while there is no device or several.
    bool showAllChip() const;
    int filterIndex() const;
    bool empty() const;
    bool selectionMode() const;
    int shownSelectedCount() const { return m_shownSelectedCount; }
    int shownVisibleCount() const { return m_shownVisibleCount; }
    bool canSelectAll() const { return m_shownSelectedCount < m_shownVisibleCount; }
    // Rows name their device only while all devices are shown.
    bool showDeviceNames() const { return filterIndex() < 0; }

    Q_INVOKABLE void selectFilter(int index);
    Q_INVOKABLE void enterSelectionMode(const QString& entryId = {});
    Q_INVOKABLE void toggleSelection(const QString& entryId);
    Q_INVOKABLE void onRowTap(const QString& entryId);
    Q_INVOKABLE void onRowLongPress(const QString& entryId);
    Q_INVOKABLE void selectAllVisible();
    Q_INVOKABLE void invertSelection();
    Q_INVOKABLE void exitSelectionMode();
    Q_INVOKABLE void deleteSelected();
    // "repeat", "details" or "delete" from a row's menu.
    Q_INVOKABLE void onRowMenu(const QString& entryId, const QString& item);
    Q_INVOKABLE void showDetails(const QString& entryId);
    Q_INVOKABLE void repeatEntry(const QString& entryId);
    // The home page's Clear button: the chosen device's entries, or all of them.
    Q_INVOKABLE void clearHistory();
    // The home page shows another tab (HomeTab order): leaving the history ends selecting.
    void onHomeTabChanged(int tab);

    QCoro::Task<void> deleteSelectedEntries();
    QCoro::Task<void> openDetails(QString entryId);
    QCoro::Task<void> repeat(QString entryId);
    QCoro::Task<void> clearFromHomeButton();
    // The details sheet open now, for tests.
    RouteHandle detailsRoute() const { return m_detailsRoute; }

Q_SIGNALS:
    void filtersChanged();
    void selectionChanged();
    // Every change of selection mode, for the home page's action button.
    void selectionModeChanged(bool mode);

private:
    struct State;
    void rebuild();
    std::vector<HistoryRows::Row> buildRows(const Translations& texts);
    void applySelection();
    void setSelectionMode(bool mode);
    void changeSelection(const std::function<void()>& change);

    HistoryNotifier& m_history;
    FavoriteDevicesNotifier& m_favorites;
    NearbyDevicesNotifier* m_nearby;
    HistoryRepeater& m_repeater;
    HistoryFilterSelection& m_filterSelection;
    Navigator& m_navigator;
    Notices& m_notices;
    TranslationSettings& m_texts;
    const DateTimeFormatter& m_formatter;
    std::unique_ptr<State> m_state;
    HistoryRows m_rows;
    int m_shownSelectedCount = 0;
    int m_shownVisibleCount = 0;
    bool m_reportedMode = false;
    // The selection mode the view was last told of through selectionChanged.
    bool m_viewMode = false;
    bool m_exitPending = false;
    RouteHandle m_detailsRoute;
};

// Shows `tab` in the home page's history slot, lets the page's Clear button open its clear
// confirmation and keeps the page's selection mode and the tab in step. Both must outlive
// the page.
void attachHistoryTab(HomeModel& home, HistoryTabModel& tab);

} // namespace couchwave
