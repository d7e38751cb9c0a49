#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace couchwave {

class MediaTabRoutes;
class MediaTabSource;
class TranslationSettings;
struct DeviceListEntry;
struct MediaTabInputs;

// The rows of one of the media tab's two lists.
class MediaDeviceRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The media tab makes its rows.")
public:
    enum Role { TitleRole = Qt::UserRole + 1, ModelRole, AddressRole, DeviceTypeRole, PairedRole };

    explicit MediaDeviceRows(QObject* parent = nullptr);
    ~MediaDeviceRows() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(QList<DeviceListEntry> entries, const TranslationSettings& texts);
    const QList<DeviceListEntry>& entries() const { return *m_entries; }

private:
    std::unique_ptr<QList<DeviceListEntry>> m_entries;
    QStringList m_typeLabels;
};

// The media tab: the devices this device can control, paired first in the paired list's
// order, and the "Show more" section of the hidden ones. A paired device opens its
// remote-control panel; an unpaired one is asked to pair, after the confirmation.
class MediaTabModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the media tab's model.")
    Q_PROPERTY(couchwave::MediaDeviceRows* mainDevices READ mainDevices CONSTANT)
    Q_PROPERTY(couchwave::MediaDeviceRows* moreDevices READ moreDevices CONSTANT)
    Q_PROPERTY(bool showThisDevice READ showThisDevice NOTIFY changed)
    Q_PROPERTY(bool thisInMain READ thisInMain NOTIFY changed)
    Q_PROPERTY(bool thisInMore READ thisInMore NOTIFY changed)
    Q_PROPERTY(QString thisModel READ thisModel NOTIFY changed)
    Q_PROPERTY(QString thisName READ thisName NOTIFY changed)
    Q_PROPERTY(int mainCount READ mainCount NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool placeholderShown READ placeholderShown NOTIFY changed)
    Q_PROPERTY(bool showMore READ showMore NOTIFY showMoreChanged)
    Q_PROPERTY(int hiddenTypes READ hiddenTypes NOTIFY changed)
public:
    // `texts` must outlive the model.
    MediaTabModel(std::unique_ptr<MediaTabSource> source, std::unique_ptr<MediaTabRoutes> routes,
        const TranslationSettings& texts, QObject* parent = nullptr);
    ~MediaTabModel() override;

    MediaDeviceRows* mainDevices() { return &m_main; }
    MediaDeviceRows* moreDevices() { return &m_more; }
    bool showThisDevice() const { return m_showThis; }
    bool thisInMain() const { return m_thisInMain; }
    bool thisInMore() const { return m_thisInMore; }
    QString thisModel() const { return m_thisModel; }
    QString thisName() const { return m_thisName; }
    int mainCount() const { return m_mainCount; }
    bool scanning() const { return m_scanning; }
    bool placeholderShown() const { return m_mainCount == 0 || m_scanning; }
    bool showMore() const { return m_showMore; }
    int hiddenTypes() const { return m_hiddenTypes; }

    // Builds the lists again (the wiring calls it on every change of what they read).
    void refresh();

    Q_INVOKABLE void openMain(int row);
    Q_INVOKABLE void openMore(int row);
    Q_INVOKABLE void openThisDevice();
    Q_INVOKABLE void toggleShowMore();
    Q_INVOKABLE void scanNow();
    Q_INVOKABLE void openHelp();
    // The filter menu: shows or hides a device type (DeviceType order).
    Q_INVOKABLE void setTypeShown(int type, bool shown);
    Q_INVOKABLE bool typeShown(int type) const;

Q_SIGNALS:
    void changed();
    void showMoreChanged();

private:
    void open(const MediaDeviceRows& rows, int row);

    std::unique_ptr<MediaTabSource> m_source;
    std::unique_ptr<MediaTabRoutes> m_routes;
    const TranslationSettings& m_texts;
    MediaDeviceRows m_main;
    MediaDeviceRows m_more;
    bool m_showThis = false;
    bool m_thisInMain = false;
    bool m_thisInMore = false;
    QString m_thisModel;
    QString m_thisName;
    int m_mainCount = 0;
    bool m_scanning = false;
    bool m_showMore = false;
    int m_hiddenTypes = 0;
};

} // namespace couchwave
