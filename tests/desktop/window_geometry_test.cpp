/*
 * Checks the window placement rules and how saved geometry is read: which points lie on a display,
 * what size and place start-up gives for saved values and display frames, and how stored text is
 * read back and written.
 */
#include "core/preferences_store.h"
#include "desktop/window_geometry.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Two displays side by side: the second starts at x 1280 and ends at x 3200.
const QList<QRectF> kTwoDisplays{QRectF(0, 0, 1280, 720), QRectF(1280, 0, 1920, 1080)};

TEST(WindowGeometry, APointIsOnADisplayFromItsLeftAndTopEdgesUpToItsRightAndBottomEdges)
{
    struct Case
    {
        std::optional<QPointF> point;
        bool on;
    };
    // A display counts from its left and top edges inclusive up to its right and bottom edges
    // exclusive, and a missing point is on none.
    const Case cases[] = {
        {QPointF(0, 0), true},
        {QPointF(1279.5, 719.5), true},
        {QPointF(1280, 0), true}, // the second display's left edge
        {QPointF(3200, 10), false}, // the second display's right edge
        {QPointF(10, 720), false}, // the first display's bottom edge
        {QPointF(1300, 1079), true},
        {QPointF(-1, 10), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPointOnAnyDisplay(c.point, kTwoDisplays), c.on)
            << (c.point ? QStringLiteral("%1,%2").arg(c.point->x()).arg(c.point->y()).toStdString() : "none");
    }
}

TEST(WindowGeometry, StartUpPlacesTheSavedSizeOnlyAtAPlaceStillOnADisplay)
{
    struct Case
    {
        const char* what;
        WindowGeometry saved;
        QList<QRectF> frames;
        WindowPlacement placed;
    };
    const QList<QRectF> hd{QRectF(0, 0, 1280, 720)};
    // With no usable saved size, the expected sizes are 820x680 kept within the display size
    // passed as third argument and raised to at least 400x500: 700x450 gives 700x500, 480x800
    // gives 480x680, 300x300 gives 400x500. A place at 1500 lies off the only display, so both the
    // place and the saved size fall back.
    const Case cases[] = {
        {"nothing saved on 1280x720", {}, hd, {QSizeF(820, 680), std::nullopt}},
        {"nothing saved on 700x450", {}, {QRectF(0, 0, 700, 450)}, {QSizeF(700, 500), std::nullopt}},
        {"nothing saved on 480x800", {}, {QRectF(0, 0, 480, 800)}, {QSizeF(480, 680), std::nullopt}},
        {"nothing saved on 300x300", {}, {QRectF(0, 0, 300, 300)}, {QSizeF(400, 500), std::nullopt}},
        {"saved on a display", {QPointF(50, 60), QSizeF(900, 600)}, hd, {QSizeF(900, 600), QPointF(50, 60)}},
        {"saved on a display that has gone", {QPointF(1500, 60), QSizeF(900, 600)}, hd,
            {QSizeF(820, 680), std::nullopt}},
        {"a place without a size", {QPointF(50, 60), std::nullopt}, hd, {QSizeF(820, 680), QPointF(50, 60)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeWindow(c.saved, c.frames, c.frames.first().size()), c.placed) << c.what;
}

TEST(WindowGeometry, WithoutPositionsOnlyTheSizeIsKept)
{
    const QList<QRectF> hd{QRectF(0, 0, 1280, 720)};
    // With false as the last argument, a place off every display does not reset the size, and no
    // place is returned.
    EXPECT_EQ(placeWindow({QPointF(5000, 5000), QSizeF(900, 600)}, hd, hd.first().size(), false),
        (WindowPlacement{QSizeF(900, 600), std::nullopt}));
    EXPECT_EQ(placeWindow({}, hd, hd.first().size(), false), (WindowPlacement{QSizeF(820, 680), std::nullopt}));
}

TEST(WindowGeometry, TheSavedTextIsReadBackAndAnIncompleteOneFallsBackToTheOlderKeys)
{
    QTemporaryDir dir;
    auto store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    // An empty store gives a geometry with neither place nor size.
    EXPECT_EQ(readSavedWindowGeometry(*store), WindowGeometry{});

    test::runTask(store->setInt(QStringLiteral("window_pos_x"), 7));
    test::runTask(store->setDouble(QStringLiteral("window_pos_y"), 8.5));
    test::runTask(store->setInt(QStringLiteral("window_width"), 640));
    // The older keys give a place only; a width without a height gives no size.
    EXPECT_EQ(readSavedWindowGeometry(*store), (WindowGeometry{QPointF(7, 8.5), std::nullopt}));

    test::runTask(store->setString(kWindowDimensionsKey, QStringLiteral(R"({"x": 10, "y": 20})")));
    // Text lacking a width and height is not used, and the older keys still answer.
    EXPECT_EQ(readSavedWindowGeometry(*store), (WindowGeometry{QPointF(7, 8.5), std::nullopt}));

    const QString text = windowDimensionsText(QPointF(10, 20.5), QSizeF(900, 640));
    // Every number is written as a double, so whole values carry ".0".
    EXPECT_EQ(text, QStringLiteral(R"({"x":10.0,"y":20.5,"width":900.0,"height":640.0})"));
    test::runTask(store->setString(kWindowDimensionsKey, text));
    EXPECT_EQ(readSavedWindowGeometry(*store), (WindowGeometry{QPointF(10, 20.5), QSizeF(900, 640)}));
}

} // namespace
} // namespace couchwave
