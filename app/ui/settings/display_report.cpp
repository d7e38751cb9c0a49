/*
 * Reads the live screens and windows from QGuiApplication for the diagnostics page. displays gives
 * one nested map per screen, which mapText later flattens into text. windowText is the fallback
 * the page shows when no screen is listed.
 */
#include "ui/settings/display_report.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace couchwave {

QList<QVariantMap> ScreenDisplayReport::displays() const
{
    QList<QVariantMap> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The id is only the screen's position in the list at this moment.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* screen = screens.at(i);
        const QRect full = screen->geometry();
        const QRect visible = screen->availableGeometry();
        // Sizes and positions are stored as double so that mapText prints them with a decimal, for
        // example 1920 as 1920.0. size is the whole screen; the visible values are the available
        // geometry, without the areas the window system reserves.
        displays << QVariantMap{
            {QStringLiteral("id"), int(i)},
            {QStringLiteral("name"), screen->name()},
            {QStringLiteral("size"), QVariantMap{{QStringLiteral("width"), double(full.width())},
                                         {QStringLiteral("height"), double(full.height())}}},
            {QStringLiteral("visiblePosition"), QVariantMap{{QStringLiteral("dx"), double(visible.x())},
                                                    {QStringLiteral("dy"), double(visible.y())}}},
            {QStringLiteral("visibleSize"), QVariantMap{{QStringLiteral("width"), double(visible.width())},
                                                {QStringLiteral("height"), double(visible.height())}}},
            {QStringLiteral("scaleFactor"), screen->devicePixelRatio()},
        };
    }
    return displays;
}

QString ScreenDisplayReport::windowText() const
{
    const QWindow* window = QGuiApplication::focusWindow();
    // With no focused window, the first top-level window stands in.
    if (!window && !QGuiApplication::topLevelWindows().isEmpty())
        window = QGuiApplication::topLevelWindows().constFirst();
    if (!window)
        return QStringLiteral("-");
    // Width and height are integers printed with a literal ".0"; the pixel ratio uses arg's
    // default number form.
    return QStringLiteral("MediaQueryData(size: Size(%1.0, %2.0), devicePixelRatio: %3)")
        .arg(window->width())
        .arg(window->height())
        .arg(window->devicePixelRatio());
}

} // namespace couchwave
