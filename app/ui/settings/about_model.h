#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace couchwave {

class Navigator;
class UrlLauncher;

// The application icon for a display: the smallest of 256, 512 and 1024 pixels that covers
// 256 logical pixels at the display's pixel ratio.
QString appIconSource(qreal devicePixelRatio);

// `AppIcon.source(Screen.devicePixelRatio)` in QML.
class AppIcon : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString source(qreal devicePixelRatio) const { return appIconSource(devicePixelRatio); }
};

// One component included in the application and the licence it comes under.
struct IncludedComponent
{
    QString name;
    QString license;
    // Resource files (":/licenses/...") whose texts, one after another, are its licence text.
    QStringList textFiles;
};

// Every component the application includes, in the order the licences page lists them.
const QList<IncludedComponent>& includedComponents();
// The licence text of a component, as embedded at build time.
QString licenseText(const IncludedComponent& component);

// The licences page: one row per included component, its licence named and its text.
class LicensesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The about page makes the licences page's model.")
public:
    enum Role { NameRole = Qt::UserRole + 1, LicenseRole, TextRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// The about page, embedded as the last home tab or pushed as a page of its own: the
// version, the maker's links and the licences page.
class AboutModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wiring makes the about page's model.")
    // Empty while it is not known: the page shows a progress indicator in its place.
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString websiteLabel READ websiteLabel CONSTANT)
public:
    // `launcher` and `navigator` must outlive the model.
    AboutModel(QString version, UrlLauncher& launcher, Navigator& navigator, QObject* parent = nullptr);

    QString version() const { return m_version; }
    void setVersion(const QString& version);
    QString websiteLabel() const;

    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openTermsOfUse();
    Q_INVOKABLE void openPrivacyPolicy();
    // Pushes the page listing the included components and their licences.
    Q_INVOKABLE void openLicenses();

Q_SIGNALS:
    void versionChanged();

private:
    void open(const char* address);

    QString m_version;
    UrlLauncher& m_launcher;
    Navigator& m_navigator;
};

} // namespace couchwave
