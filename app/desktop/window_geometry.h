#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace couchwave {

class PreferencesStore;

// The window's place and size in logical pixels, as the window manager reports them.
struct WindowGeometry
{
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
    bool operator==(const WindowGeometry&) const = default;
};

// Where start-up puts the window: its size, and its top-left corner, or none to centre it
// on the display under the pointer.
struct WindowPlacement
{
    QSizeF size;
    std::optional<QPointF> position;
    bool operator==(const WindowPlacement&) const = default;
};

inline constexpr double kMinimumWindowWidth = 400;
inline constexpr double kMinimumWindowHeight = 500;
inline const QString kWindowDimensionsKey = QStringLiteral("window_dimensions");

// True when the point lies inside one of the displays' visible frames: left and top
// edges included, right and bottom edges excluded.
bool isPointOnAnyDisplay(const std::optional<QPointF>& point, const QList<QRectF>& visibleFrames);

// max(400, min(820, W)) x max(500, min(680, H)) for the primary display's visible W x H.
QSizeF defaultWindowSize(const QSizeF& primaryVisible);

// "window_dimensions" ({"x", "y", "width", "height"}), else the four older keys.
WindowGeometry readSavedWindowGeometry(const PreferencesStore& store);

// The text stored under "window_dimensions".
QString windowDimensionsText(const QPointF& position, const QSizeF& size);

// The saved size only at a saved position that is still on a display; else the default
// size, centred. Without positions (Wayland) the saved size alone is kept.
WindowPlacement placeWindow(const WindowGeometry& saved, const QList<QRectF>& visibleFrames,
    const QSizeF& primaryVisible, bool positionsKnown = true);

} // namespace couchwave
