#include "window_icon.h"

#include <QPixmap>
#include <QSize>

namespace couchwave {
namespace {

// What title bars, task lists and switchers draw. The window carries each size as pixels in
// one X property, and an X server without big requests drops a property of the larger sizes.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128};

} // namespace

QIcon windowIcon(const QString& appId)
{
    QIcon drawn;
    for (const int size : kSizes)
        drawn.addFile(QStringLiteral(":/icons/window/%1.png").arg(size), QSize(size, size));
    const QIcon themed = QIcon::fromTheme(appId, drawn);
    QIcon icon;
    for (const int size : kSizes)
        icon.addPixmap(themed.pixmap(QSize(size, size), 1.0));
    return icon;
}

} // namespace couchwave
