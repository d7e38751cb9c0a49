#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace couchwave {

class SettingsNotifier;
class TranslationSettings;
struct FileBrowserInput;
struct MediaFileDto;

// The files the browser shows, in the order shown. A new order or filter replaces them
// whole (a reset): the descending order negates the name tie-break too, which a sorting
// proxy would not give.
class FileBrowserRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The file browser makes its rows.")
public:
    enum Role { NameRole = Qt::UserRole + 1, BadgeRole, DetailsRole, SizeRole };

    explicit FileBrowserRows(QObject* parent = nullptr);
    ~FileBrowserRows() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows; dates are written for the language `localeTag`.
    void setFiles(QList<MediaFileDto> files, QString localeTag);
    const QList<MediaFileDto>& files() const { return *m_files; }

private:
    // A row's size and date line, written when the row is first shown.
    QString detailsOf(int row) const;

    std::unique_ptr<QList<MediaFileDto>> m_files;
    QString m_localeTag;
    mutable QHash<int, QString> m_details;
};

// The file browser: one device's listing, filtered by type and sorted, as a list or a grid
// (the stored `gridView` setting). Choosing a file answers it; the filter and the order
// live only as long as the page.
class FileBrowserModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The file browser's route makes its model.")
    Q_PROPERTY(couchwave::FileBrowserRows* files READ files CONSTANT)
    Q_PROPERTY(bool remote READ remote CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName CONSTANT)
    Q_PROPERTY(bool truncated READ truncated CONSTANT)
    Q_PROPERTY(int listedCount READ listedCount CONSTANT)
    Q_PROPERTY(int typeFilter READ typeFilter NOTIFY viewChanged)
    Q_PROPERTY(int sortField READ sortField NOTIFY viewChanged)
    Q_PROPERTY(bool ascending READ ascending NOTIFY viewChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY viewChanged)
    Q_PROPERTY(bool gridView READ gridView NOTIFY gridViewChanged)
public:
    // Answers the chosen file (the route closes the page with it).
    using Choose = std::function<void(const MediaFileDto&)>;
    // No type filter: every file.
    static constexpr int kAllTypes = -1;

    FileBrowserModel(FileBrowserInput input, SettingsNotifier& settings, const TranslationSettings& texts,
        Choose choose, QObject* parent = nullptr);
    ~FileBrowserModel() override;

    FileBrowserRows* files() { return &m_rows; }
    bool remote() const;
    QString deviceName() const;
    bool truncated() const;
    // The whole listing, whatever the filter.
    int listedCount() const;
    // A MediaFileType index, or kAllTypes.
    int typeFilter() const;
    // A FileSortField index.
    int sortField() const;
    bool ascending() const;
    int shownCount() const { return m_rows.rowCount(); }
    bool gridView() const { return m_gridView; }

    // A MediaFileType index, or kAllTypes.
    Q_INVOKABLE void setTypeFilter(int type);
    // The current field again flips the direction; another one sorts ascending by it.
    Q_INVOKABLE void selectSort(int field);
    // Stores the other view; the page follows the setting.
    Q_INVOKABLE void toggleGridView();
    // Answers the file of the shown row; only the first choice counts.
    Q_INVOKABLE void choose(int row);
    // The grid's columns for the page's width.
    Q_INVOKABLE int gridColumns(qreal width) const;

    QCoro::Task<void> storeGridView(bool grid);

Q_SIGNALS:
    void viewChanged();
    void gridViewChanged();

private:
    void rebuild();
    void followSettings();

    // The listing and what the user chose to see of it.
    struct View;

    std::unique_ptr<View> m_view;
    SettingsNotifier& m_settings;
    const TranslationSettings& m_texts;
    Choose m_choose;
    FileBrowserRows m_rows;
    bool m_gridView = false;
};

} // namespace couchwave
