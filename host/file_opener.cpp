#include "file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace couchwave {

bool openLocalFile(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace couchwave
