// couchwave_icons: draws the application icon at the given sizes and the tray icon, as PNGs.
//   couchwave_icons --out DIR
// writes DIR/app_icon-256.png, app_icon-512.png, app_icon-1024.png and menubar-36.png;
//   couchwave_icons --theme DIR --name ID
// writes the icon theme's folders: DIR/hicolor/<n>x<n>/apps/ID.png at the sizes desktops ask
// for, and DIR/hicolor/scalable/apps/ID.svg, the same drawing as paths.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// The size that has a drawing of its own.
constexpr int kSmallIconSize = 16;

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

// The rounded tile behind the mark, blue to teal.
void drawTile(QPainter& painter, const QRectF& tile, qreal radius)
{
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0.0, QColor(0x2f, 0x6f, 0xe4));
    gradient.setColorAt(1.0, QColor(0x11, 0xa3, 0x9a));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, radius, radius);
}

void drawAppIcon(QPainter& painter, qreal size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size * 0.06;
    drawTile(painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size * 0.2);
    drawMark(painter, size, Qt::white);
}

// The 16 pixel icon: the full drawing's two arcs, base line and rim blur into one another at
// this size, so it keeps the tile, the play triangle and one wave, placed on whole pixels.
void drawSmallAppIcon(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    drawTile(painter, QRectF(1, 1, 14, 14), 3);
    QPainterPath triangle;
    triangle.moveTo(4, 4);
    triangle.lineTo(4, 12);
    triangle.lineTo(9, 8);
    triangle.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(triangle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::FlatCap));
    const qreal radius = 6.25;
    painter.drawArc(QRectF(5 - radius, 8 - radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
}

QImage appIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (size == kSmallIconSize)
        drawSmallAppIcon(painter);
    else
        drawAppIcon(painter, size);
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

// The drawing as SVG paths on a 256 unit canvas (the hicolor theme's scalable icon).
bool saveSvg(const QString& path)
{
    constexpr int kCanvas = 256;
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kCanvas, kCanvas));
    svg.setViewBox(QRect(0, 0, kCanvas, kCanvas));
    svg.setTitle(QStringLiteral("Couchwave"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        std::fprintf(stderr, "couchwave_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    drawAppIcon(painter, kCanvas);
    if (!painter.end())
        return false;
    // The generator states a size in millimetres and, in every group, the font of a painter
    // that draws no text (size -1): pixels, and no font, read better in icon viewers.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression(QStringLiteral("<svg width=\"[^\"]*\" height=\"[^\"]*\"")),
                 QStringLiteral("<svg width=\"%1\" height=\"%1\"").arg(kCanvas));
    text.remove(QRegularExpression(QStringLiteral("\\s*font-(family|size|weight|style)=\"[^\"]*\"")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "couchwave_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int writeTheme(const QDir& out, const QString& name)
{
    // The sizes desktops look up (menus 16 to 48, launchers and software centres above).
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!out.mkpath(folder) || !save(appIcon(size), out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"))))
            return 1;
    }
    const QString scalable = QStringLiteral("hicolor/scalable/apps");
    if (!out.mkpath(scalable))
        return 1;
    return saveSvg(out.filePath(scalable + QLatin1Char('/') + name + QStringLiteral(".svg"))) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype themeAt = args.indexOf(QStringLiteral("--theme"));
    const qsizetype nameAt = args.indexOf(QStringLiteral("--name"));
    if (themeAt >= 0 && themeAt + 1 < args.size() && nameAt >= 0 && nameAt + 1 < args.size()) {
        const QDir out(args.at(themeAt + 1));
        if (!QDir().mkpath(out.path()))
            return 1;
        return writeTheme(out, args.at(nameAt + 1));
    }
    const qsizetype outAt = args.indexOf(QStringLiteral("--out"));
    if (outAt < 0 || outAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: couchwave_icons --out DIR | --theme DIR --name ID\n");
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
