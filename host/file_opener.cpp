#include "file_opener.h"

#include <QFileInfo>
#include <QUrl>

namespace couchwave {

QCoro::Task<bool> openLocalFile(const DesktopOpener& opener, QString path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        co_return false;
    co_return co_await opener.open(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace couchwave
