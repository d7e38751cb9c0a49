#include "desktop/tray_shell.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <utility>

Q_LOGGING_CATEGORY(lcTray, "TrayHelper")

namespace couchwave {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 36, 48, 64};
// A mid-tone disc with a white mark and a thin dark rim: it keeps more than 3:1 against
// white panels and against black ones.
constexpr QRgb kDiscColor = 0xff2f6fdb;
constexpr QRgb kRimColor = 0xc0000000;

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rim = std::max(1.0, size / 24.0);
    const QRectF disc = QRectF(0, 0, size, size).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    painter.setPen(QPen(QColor::fromRgba(kRimColor), rim));
    painter.setBrush(QColor::fromRgba(kDiscColor));
    painter.drawEllipse(disc);
    // A play mark: the remote's main command.
    QPainterPath play;
    play.moveTo(size * 0.40, size * 0.28);
    play.lineTo(size * 0.74, size * 0.50);
    play.lineTo(size * 0.40, size * 0.72);
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(play);
    return pixmap;
}

// An icon that panels look up by name in their icon theme, as they do the menu entry's, so a
// themed or symbolic icon can stand in; a panel whose theme lacks the name draws the pixmaps
// (StatusNotifierItem sends both, IconName and IconPixmap; an XEmbed tray paints the pixmaps).
class NamedIconEngine : public QIconEngine
{
public:
    NamedIconEngine(QString name, QIcon pixmaps)
        : m_name(std::move(name))
        , m_pixmaps(std::move(pixmaps))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pixmaps.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    bool isNull() override { return m_pixmaps.isNull(); }
    QIconEngine* clone() const override { return new NamedIconEngine(m_name, m_pixmaps); }

private:
    QString m_name;
    QIcon m_pixmaps;
};

} // namespace

TrayShell::TrayShell(QObject* parent)
    : QObject(parent)
{
}

TrayShell::~TrayShell()
{
    removeTray();
}

QIcon TrayShell::trayIcon()
{
    QIcon drawn;
    for (int size : kIconSizes)
        drawn.addPixmap(drawIcon(size));
    // The icon's name is the application's id, the name the menu entry gives it too. Named
    // only where the icon theme has it (an installed Couchwave): a build run from its folder
    // sends pixmaps alone, which the panels that cannot take pixmaps get from Qt as a file.
    const QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return drawn;
    return QIcon(new NamedIconEngine(name, drawn));
}

void TrayShell::initTray(const Labels& labels)
{
    // A second call replaces the icon rather than adding one.
    removeTray();
    // A headless run has no tray and never will: Qt's fallback would only watch in vain.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    m_menu = std::make_unique<QMenu>();
    QAction* open = m_menu->addAction(labels.show);
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QAction::triggered, this, &TrayShell::showRequested);
    QAction* close = m_menu->addAction(labels.quit);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QAction::triggered, this, &TrayShell::quitRequested);

    m_icon = std::make_unique<QSystemTrayIcon>(trayIcon());
    m_icon->setContextMenu(m_menu.get());
    m_icon->setToolTip(kTooltip);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT toggleRequested();
    });
    m_icon->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCWarning(lcTray) << "Failed to init tray" << "no system tray is available";
}

void TrayShell::removeTray()
{
    m_icon.reset();
    m_menu.reset();
}

bool TrayShell::isAvailable() const
{
    return m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace couchwave
