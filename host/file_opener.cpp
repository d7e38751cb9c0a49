/*
 * Answers false for an empty path or one naming nothing on disk; otherwise it hands the absolute
 * path to the opener as a file URL.
 */
#include "file_opener.h"

#include <QFileInfo>
#include <QUrl>

namespace couchwave {

QCoro::Task<bool> openLocalFile(const DesktopOpener& opener, QString path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        co_return false;
    auto opening = opener.open(QUrl::fromLocalFile(file.absoluteFilePath()));
    co_return co_await opening;
}

} // namespace couchwave
