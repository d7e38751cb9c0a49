// couchwave_icons: draws the application icon at the given sizes and the tray icon, as PNGs.
//   couchwave_icons --out DIR
// writes DIR/app_icon-256.png, app_icon-512.png, app_icon-1024.png and menubar-36.png.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// A play triangle inside two arcs, the signal a remote sends; drawn in a unit square.
void drawMark(QPainter& painter, qreal size, const QColor& color)
{
    painter.save();
    painter.scale(size, size);
    QPainterPath triangle;
    triangle.moveTo(0.40, 0.33);
    triangle.lineTo(0.40, 0.67);
    triangle.lineTo(0.66, 0.50);
    triangle.closeSubpath();
    painter.setPen(QPen(color, 0.035, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(color);
    painter.drawPath(triangle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 0.055, Qt::SolidLine, Qt::RoundCap));
    // Arcs open to the right, centred on the triangle, as waves leaving the remote.
    for (const qreal radius : {0.27, 0.38}) {
        const QRectF box(0.40 - radius, 0.50 - radius, 2 * radius, 2 * radius);
        painter.drawArc(box, -50 * 16, 100 * 16);
    }
    // A base line: the couch the remote is used from.
    painter.drawLine(QPointF(0.24, 0.80), QPointF(0.76, 0.80));
    painter.restore();
}

QImage appIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size * 0.06;
    const QRectF tile(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0.0, QColor(0x2f, 0x6f, 0xe4));
    gradient.setColorAt(1.0, QColor(0x11, 0xa3, 0x9a));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, size * 0.2, size * 0.2);
    drawMark(painter, size, Qt::white);
    return image;
}

// The tray shows it as a template: one colour on transparent, which the panel may tint.
QImage trayIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(painter, size, Qt::black);
    return image;
}

bool save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "couchwave_icons: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype outAt = args.indexOf(QStringLiteral("--out"));
    if (outAt < 0 || outAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: couchwave_icons --out DIR\n");
        return 2;
    }
    const QDir out(args.at(outAt + 1));
    if (!QDir().mkpath(out.path()))
        return 1;
    for (const int size : {256, 512, 1024}) {
        if (!save(appIcon(size), out.filePath(QStringLiteral("app_icon-%1.png").arg(size))))
            return 1;
    }
    return save(trayIcon(36), out.filePath(QStringLiteral("menubar-36.png"))) ? 0 : 1;
}
