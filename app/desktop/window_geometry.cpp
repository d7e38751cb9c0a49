/*
 * Reads, writes and checks the main window's saved place and size. readSavedWindowGeometry prefers
 * the JSON text under "window_dimensions" and falls back to four separate numeric keys when that
 * text is missing or any of its fields is not a number; windowDimensionsText writes the same four
 * fields back. placeWindow combines the saved geometry with the current displays, through
 * isPointOnAnyDisplay and defaultWindowSize, to pick the start-up size and position.
 */
#include "desktop/window_geometry.h"

#include "core/json_writer.h"
#include "core/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace couchwave {
namespace {

constexpr double kDefaultWidth = 820;
constexpr double kDefaultHeight = 680;

// Accepts Int or Double preferences; any other type, or a missing key, yields nothing.
std::optional<double> storedNumber(const PreferencesStore& store, const QString& key)
{
    const std::optional<PreferenceType> type = store.typeOf(key);
    if (type == PreferenceType::Int)
        return double(*store.getInt(key));
    if (type == PreferenceType::Double)
        return store.getDouble(key);
    return std::nullopt;
}

WindowGeometry olderKeys(const PreferencesStore& store)
{
    WindowGeometry geometry;
    const auto width = storedNumber(store, QStringLiteral("window_width"));
    const auto height = storedNumber(store, QStringLiteral("window_height"));
    // Width and height are taken only as a pair, and likewise x and y, so a half-stored size or
    // place is dropped.
    if (width && height)
        geometry.size = QSizeF(*width, *height);
    const auto x = storedNumber(store, QStringLiteral("window_pos_x"));
    const auto y = storedNumber(store, QStringLiteral("window_pos_y"));
    if (x && y)
        geometry.position = QPointF(*x, *y);
    return geometry;
}

} // namespace

bool isPointOnAnyDisplay(const std::optional<QPointF>& point, const QList<QRectF>& visibleFrames)
{
    if (!point)
        return false;
    return std::any_of(visibleFrames.begin(), visibleFrames.end(), [&](const QRectF& frame) {
        // Half-open test: a frame at x 0 and 1920 wide contains x = 1919.5 but not x = 1920, so a
        // point on the seam between two side-by-side displays belongs only to the right-hand one.
        return frame.left() <= point->x() && point->x() < frame.left() + frame.width() && frame.top() <= point->y()
            && point->y() < frame.top() + frame.height();
    });
}

QSizeF defaultWindowSize(const QSizeF& primaryVisible)
{
    // Example: a 1366 x 600 visible area gives 820 x 600; a 300 x 400 area gives 400 x 500, bigger
    // than the display, because the minimum is applied last.
    return {std::max(kMinimumWindowWidth, std::min(kDefaultWidth, primaryVisible.width())),
        std::max(kMinimumWindowHeight, std::min(kDefaultHeight, primaryVisible.height()))};
}

WindowGeometry readSavedWindowGeometry(const PreferencesStore& store)
{
    if (store.typeOf(kWindowDimensionsKey) != PreferenceType::String)
        return olderKeys(store);
    const QJsonDocument document = QJsonDocument::fromJson(store.getString(kWindowDimensionsKey)->toUtf8());
    const QJsonObject object = document.object();
    // Each of the four fields must be a JSON number; malformed text or a non-object yields an
    // empty object, which fails this check too.
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!object.value(QLatin1String(key)).isDouble())
            return olderKeys(store);
    }
    return {QPointF(object.value(QLatin1String("x")).toDouble(), object.value(QLatin1String("y")).toDouble()),
        QSizeF(object.value(QLatin1String("width")).toDouble(), object.value(QLatin1String("height")).toDouble())};
}

QString windowDimensionsText(const QPointF& position, const QSizeF& size)
{
    JsonWriter writer;
    writer.beginObject();
    writer.key(QStringLiteral("x")).real(position.x());
    writer.key(QStringLiteral("y")).real(position.y());
    writer.key(QStringLiteral("width")).real(size.width());
    writer.key(QStringLiteral("height")).real(size.height());
    writer.endObject();
    return writer.text();
}

WindowPlacement placeWindow(const WindowGeometry& saved, const QList<QRectF>& visibleFrames,
    const QSizeF& primaryVisible, bool positionsKnown)
{
    // Without positions the saved size is kept regardless of where it was, and no position is
    // returned.
    if (!positionsKnown)
        return {saved.size.value_or(defaultWindowSize(primaryVisible)), std::nullopt};
    if (saved.size && isPointOnAnyDisplay(saved.position, visibleFrames))
        return {*saved.size, saved.position};
    // A saved place still on a display but no saved size keeps the place with the default size.
    if (isPointOnAnyDisplay(saved.position, visibleFrames))
        return {defaultWindowSize(primaryVisible), saved.position};
    // No saved place, or one off every display, centres the default size and discards even a saved
    // size.
    return {defaultWindowSize(primaryVisible), std::nullopt};
}

} // namespace couchwave
