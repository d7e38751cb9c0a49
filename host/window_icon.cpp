#include "window_icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QPixmap>
#include <QSize>

namespace couchwave {

QIcon windowIcon(const QString& appId)
{
    // The build embeds the sizes windows need as <size>.png; they are the sizes taken from
    // the theme too.
    QIcon drawn;
    QList<int> sizes;
    const QFileInfoList files = QDir(QStringLiteral(":/icons/window")).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const int size = file.baseName().toInt();
        drawn.addFile(file.filePath(), QSize(size, size));
        sizes.append(size);
    }
    const QIcon themed = QIcon::fromTheme(appId, drawn);
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(themed.pixmap(QSize(size, size), 1.0));
    return icon;
}

namespace {

// Gives the icon on the pass after the first window's first exposure: by then the window is
// mapped and a Qt Quick window's frame is being drawn on its render thread.
class FirstExposureIcon : public QObject
{
public:
    explicit FirstExposureIcon(const QString& appId)
        : QObject(QCoreApplication::instance())
        , m_appId(appId)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &FirstExposureIcon::give, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void give()
    {
        QGuiApplication::setWindowIcon(windowIcon(m_appId));
        deleteLater();
    }

    const QString m_appId;
};

} // namespace

void giveWindowsTheirIcon(const QString& appId)
{
    new FirstExposureIcon(appId);
}

} // namespace couchwave
