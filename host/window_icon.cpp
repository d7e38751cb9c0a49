#include "window_icon.h"

#include <QDir>
#include <QFileInfo>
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

} // namespace couchwave
