/*
 * Backs the about page. It picks an icon size for the display, lists the bundled components with
 * their licence texts read from resources, and opens the maker's links and the licences page.
 * LicensesModel reads straight from the static component list, so its rows never change.
 * AboutModel only keeps the version, handing addresses to the launcher and pages to the navigator.
 */
#include "ui/settings/about_model.h"

#include "core/detached_task.h"
#include "protocol/url_launcher.h"
#include "ui/settings/maker_links.h"
#include "ui/shell/navigator.h"

#include <QFile>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcSettingsPage)

QString appIconSource(qreal devicePixelRatio)
{
    constexpr qreal kLogicalSize = 256;
    const qreal pixels = devicePixelRatio * kLogicalSize;
    // At ratio 1.5 the icon needs 384 pixels, so the 512 image is chosen; anything above 512
    // pixels gets 1024.
    const int size = pixels <= 256 ? 256 : pixels <= 512 ? 512 : 1024;
    return QStringLiteral("qrc:/img/app_icon-%1.png").arg(size);
}

// Built once on the first call and shared afterwards; the order here is the order of the rows.
const QList<IncludedComponent>& includedComponents()
{
    // The Debian copyright files name the holders; the common licence texts are the terms.
    static const QList<IncludedComponent> components{
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0"),
            {QStringLiteral(":/licenses/LGPL-3"), QStringLiteral(":/licenses/GPL-3")}},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), {QStringLiteral(":/licenses/qcoro")}},
        {QStringLiteral("OpenSSL 3"), QStringLiteral("Apache-2.0"),
            {QStringLiteral(":/licenses/openssl"), QStringLiteral(":/licenses/Apache-2.0")}},
        {QStringLiteral("http-parser"), QStringLiteral("MIT"), {QStringLiteral(":/licenses/http-parser")}},
        {QStringLiteral("Avahi"), QStringLiteral("LGPL-2.1"),
            {QStringLiteral(":/licenses/avahi"), QStringLiteral(":/licenses/LGPL-2.1")}},
        {QStringLiteral("PulseAudio (libpulse)"), QStringLiteral("LGPL-2.1"),
            {QStringLiteral(":/licenses/libpulse"), QStringLiteral(":/licenses/LGPL-2.1")}},
        {QStringLiteral("ICU"), QStringLiteral("Unicode License"), {QStringLiteral(":/licenses/icu")}},
        {QStringLiteral("Material Icons"), QStringLiteral("Apache-2.0"),
            {QStringLiteral(":/licenses/material-icons"), QStringLiteral(":/licenses/Apache-2.0")}},
        {QStringLiteral("Noto fonts"), QStringLiteral("OFL-1.1"), {QStringLiteral(":/licenses/noto")}},
    };
    return components;
}

// Files that fail to open are skipped without notice. Each text is trimmed before the texts are
// joined with a blank line, and a component with no readable file gives an empty string.
QString licenseText(const IncludedComponent& component)
{
    QStringList parts;
    for (const QString& path : component.textFiles) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            parts << QString::fromUtf8(file.readAll()).trimmed();
    }
    return parts.join(QStringLiteral("\n\n"));
}

int LicensesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(includedComponents().size());
}

QVariant LicensesModel::data(const QModelIndex& index, int role) const
{
    // An index past the list's end gives an empty value rather than reading out of range.
    if (!index.isValid() || index.row() >= includedComponents().size())
        return {};
    const IncludedComponent& component = includedComponents().at(index.row());
    switch (role) {
    case NameRole: return component.name;
    case LicenseRole: return component.license;
    // Read from the resources on every request, not cached.
    case TextRole: return licenseText(component);
    default: return {};
    }
}

QHash<int, QByteArray> LicensesModel::roleNames() const
{
    // QML delegates reach the roles as name, license and licenseText.
    return {{NameRole, "name"}, {LicenseRole, "license"}, {TextRole, "licenseText"}};
}

AboutModel::AboutModel(QString version, UrlLauncher& launcher, Navigator& navigator, QObject* parent)
    : QObject(parent)
    , m_version(std::move(version))
    , m_launcher(launcher)
    , m_navigator(navigator)
{
}

void AboutModel::setVersion(const QString& version)
{
    // An equal version emits nothing, so bindings update only on a real change.
    if (version == m_version)
        return;
    m_version = version;
    Q_EMIT versionChanged();
}

QString AboutModel::websiteLabel() const
{
    return QString::fromLatin1(kMakerWebsiteLabel);
}

void AboutModel::open(const char* address)
{
    // Whether the desktop took the address is not shown: the link simply opens or not.
    runDetached(m_launcher.launch(QUrl(QString::fromLatin1(address))),
        lcSettingsPage(), QStringLiteral("Opening the address failed:"));
}

void AboutModel::openWebsite() { open(kMakerWebsite); }
void AboutModel::openTermsOfUse() { open(kMakerTermsOfUse); }
void AboutModel::openPrivacyPolicy() { open(kMakerPrivacyPolicy); }

void AboutModel::openLicenses()
{
    // The route takes ownership of a fresh licences model; the page's bool result is not awaited.
    m_navigator.open<bool>(Route::page(QStringLiteral("LicensesPage")).withModel(std::make_unique<LicensesModel>()));
}

} // namespace couchwave
