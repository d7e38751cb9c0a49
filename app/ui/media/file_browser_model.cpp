/*
 * Turns one device's file listing into the rows the browser page shows and keeps them in step with
 * the user's filter, sort order and language. FileBrowserModel holds the listing and the chosen
 * filter and order in its View, and each change runs rebuild, which hands a freshly filtered and
 * sorted list to FileBrowserRows as a model reset. FileBrowserRows answers the page's roles and
 * writes each row's size and date line lazily, caching it by row. The list or grid choice is not
 * held by the page: toggling stores the setting, and the model follows the stored value back.
 */
#include "ui/media/file_browser_model.h"

#include "core/detached_task.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/media/file_browser_route.h"
#include "ui/media/file_browser_rules.h"

#include <QLoggingCategory>
#include <QPointer>

namespace couchwave {

Q_LOGGING_CATEGORY(lcFileBrowser, "FileBrowserPage")

namespace {

// The local date and time type reaches this far either side of the epoch; a time beyond
// it is shown as no time.
constexpr qint64 kLastRepresentableMs = 8'640'000'000'000'000;

constexpr auto kSeparator = QStringView(u" \u2022 ");

} // namespace

FileBrowserRows::FileBrowserRows(QObject* parent)
    : QAbstractListModel(parent)
    , m_files(std::make_unique<QList<MediaFileDto>>())
{
}

FileBrowserRows::~FileBrowserRows() = default;

int FileBrowserRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_files->size());
}

QVariant FileBrowserRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_files->size())
        return {};
    const MediaFileDto& file = m_files->at(index.row());
    switch (role) {
    case NameRole: return file.name;
    case BadgeRole: return file.ext.toUpper();
    case DetailsRole: return detailsOf(index.row());
    // Files of unknown size show an empty size rather than a zero.
    case SizeRole: return file.sizeBytes ? formatFileSize(*file.sizeBytes) : QString();
    default: return {};
    }
}

QHash<int, QByteArray> FileBrowserRows::roleNames() const
{
    return {{NameRole, "fileName"}, {BadgeRole, "fileBadge"}, {DetailsRole, "fileDetails"}, {SizeRole, "fileSize"}};
}

void FileBrowserRows::setFiles(QList<MediaFileDto> files, QString localeTag)
{
    beginResetModel();
    *m_files = std::move(files);
    m_localeTag = std::move(localeTag);
    // The cache is keyed by row number, so a new order or filter would otherwise show another
    // file's details; emptying it inside the reset keeps rows and details matched.
    m_details.clear();
    endResetModel();
}

QString FileBrowserRows::detailsOf(int row) const
{
    // Dates are dear to write: only the rows that come into view pay for theirs.
    const auto cached = m_details.constFind(row);
    if (cached != m_details.cend())
        return *cached;
    const MediaFileDto& file = m_files->at(row);
    QStringList parts;
    if (file.sizeBytes)
        parts.append(formatFileSize(*file.sizeBytes));
    // A missing or out-of-range time drops the date, so a file with only a size shows just the
    // size, and one with neither shows an empty line.
    if (file.modifiedMs && qAbs(*file.modifiedMs) <= kLastRepresentableMs)
        parts.append(formatFileDate(*file.modifiedMs, m_localeTag));
    const QString details = parts.join(kSeparator);
    // Cached until the next setFiles, which is also the only way the language reaches the rows.
    m_details.insert(row, details);
    return details;
}

// `type` empty means every type; `chosen` stays set once a file has been answered, so later taps
// do nothing.
struct FileBrowserModel::View
{
    FileBrowserInput input;
    std::optional<MediaFileType> type;
    FileSortField field = FileSortField::name;
    bool ascending = true;
    bool chosen = false;
};

FileBrowserModel::FileBrowserModel(FileBrowserInput input, SettingsNotifier& settings,
    const TranslationSettings& texts, Choose choose, QObject* parent)
    : QObject(parent)
    , m_view(std::make_unique<View>(View{std::move(input)}))
    , m_settings(settings)
    , m_texts(texts)
    , m_choose(std::move(choose))
    , m_gridView(settings.state().gridView)
{
    connect(&m_settings, &NotifierBase::stateChanged, this, &FileBrowserModel::followSettings);
    // The dates are written in the shown language.
    connect(&m_texts, &TranslationSettings::translationsChanged, this, &FileBrowserModel::rebuild);
    // Rows are filled before the page first reads them.
    rebuild();
}

FileBrowserModel::~FileBrowserModel() = default;

bool FileBrowserModel::remote() const
{
    return m_view->input.deviceName.has_value();
}

QString FileBrowserModel::deviceName() const
{
    return m_view->input.deviceName.value_or(QString());
}

bool FileBrowserModel::truncated() const
{
    return m_view->input.truncated;
}

int FileBrowserModel::listedCount() const
{
    return int(m_view->input.files.size());
}

int FileBrowserModel::typeFilter() const
{
    return m_view->type ? int(*m_view->type) : kAllTypes;
}

int FileBrowserModel::sortField() const
{
    return int(m_view->field);
}

bool FileBrowserModel::ascending() const
{
    return m_view->ascending;
}

int FileBrowserModel::gridColumns(qreal width) const
{
    return fileGridColumns(width);
}

void FileBrowserModel::setTypeFilter(int type)
{
    // Any other value, such as 99, is ignored and nothing is rebuilt.
    if (type == kAllTypes)
        m_view->type.reset();
    else if (type >= 0 && type <= int(MediaFileType::other))
        m_view->type = MediaFileType(type);
    else
        return;
    rebuild();
}

void FileBrowserModel::selectSort(int field)
{
    if (field < 0 || field > int(FileSortField::date))
        return;
    const auto chosen = FileSortField(field);
    // Sorting by name ascending, choosing name again gives name descending; choosing date then
    // gives date ascending.
    if (chosen == m_view->field) {
        m_view->ascending = !m_view->ascending;
    } else {
        m_view->field = chosen;
        m_view->ascending = true;
    }
    rebuild();
}

void FileBrowserModel::toggleGridView()
{
    // Only the setting is written here; m_gridView changes once the settings notifier reports the
    // stored value, through followSettings.
    runDetached(storeGridView(!m_settings.state().gridView),
        lcFileBrowser(), QStringLiteral("Storing the view failed:"));
}

QCoro::Task<void> FileBrowserModel::storeGridView(bool grid)
{
    try {
        auto storing = m_settings.setGridView(grid);
        co_await storing;
    } catch (const PreferencesError& error) {
        // The view stays as stored; the next toggle tries again.
        qCWarning(lcFileBrowser) << "Could not store the view:" << error.what();
    }
}

void FileBrowserModel::choose(int row)
{
    // The row is checked against the shown, filtered rows, so it indexes the visible order, not
    // the whole listing.
    if (m_view->chosen || row < 0 || row >= m_rows.rowCount())
        return;
    // Marked before the callback runs, so a second tap while the page closes is ignored.
    m_view->chosen = true;
    // Without a callback the choice is still spent.
    if (m_choose)
        m_choose(m_rows.files().at(row));
}

void FileBrowserModel::rebuild()
{
    // Each rebuild filters and sorts the whole listing afresh, with the current language's tag for
    // the dates.
    m_rows.setFiles(visibleFiles(m_view->input.files, m_view->type, m_view->field, m_view->ascending),
        localeTag(m_texts.currentLocale()));
    // Emitted even when the result is unchanged, which also refreshes shownCount.
    Q_EMIT viewChanged();
}

void FileBrowserModel::followSettings()
{
    const bool grid = m_settings.state().gridView;
    if (grid == m_gridView)
        return;
    m_gridView = grid;
    Q_EMIT gridViewChanged();
}

} // namespace couchwave
