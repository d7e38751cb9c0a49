/*
 * Tests the accent colour picker at three levels. The hex parser and formatter and the wheel's
 * colour-to-point mapping are checked as plain functions. AccentColorModel is tested over an
 * in-memory setting and a fake clock, which checks how drags are throttled into writes. The dialog
 * is then run in a loaded QML root over a real PreferencesStore in a temporary folder, to check
 * what each way of leaving does to the stored key. The flow fixture opens the dialog through
 * Navigator as a coroutine whose result lands in a PendingRoute, and TearDown waits for that
 * coroutine so it does not outlive the store.
 */
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "ui/accent_color_dialog.h"
#include "ui/theme.h"

#include "support/fake_timer_source.h"
#include "support/run_task.h"
#include "ui/ui_fixture.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

// One parser case: the input text and the ARGB value it should give, or nullopt when it must be
// rejected.
struct HexCase
{
    const char* text;
    std::optional<QRgb> color;
};

class ColorCodes : public testing::TestWithParam<HexCase> {};

TEST_P(ColorCodes, ReadAsRrggbb)
{
    // Presence is checked first, so a wrongly accepted or rejected text fails before its value is
    // compared.
    const std::optional<QColor> parsed = parseColorHex(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(parsed.has_value(), GetParam().color.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->rgba(), *GetParam().color);
        // And written back as the dialog shows it.
        EXPECT_EQ(colorHexCode(*parsed), QString::fromUtf8(GetParam().text).trimmed().remove(u'#').toUpper());
    }
}

// Accepted: six hex digits in either case, with an optional '#' and surrounding spaces. Rejected:
// empty, five or seven digits, eight digits with alpha, non-hex, a 0x prefix, an inner space. On
// the way back, " 000000 " trims to "000000" and "1565c0" turns upper case.
INSTANTIATE_TEST_SUITE_P(AccentColor, ColorCodes,
    testing::Values(HexCase{"1565C0", 0xFF1565C0}, HexCase{"1565c0", 0xFF1565C0}, HexCase{"#F44336", 0xFFF44336},
        HexCase{" 000000 ", 0xFF000000}, HexCase{"FFFFFF", 0xFFFFFFFF}, HexCase{"", std::nullopt},
        HexCase{"12345", std::nullopt}, HexCase{"1234567", std::nullopt}, HexCase{"FF1565C0", std::nullopt},
        HexCase{"GG0000", std::nullopt}, HexCase{"0x1565C0", std::nullopt}, HexCase{"15 65C0", std::nullopt}));

TEST(AccentColor, TheCodeLeavesTheAlphaOut)
{
    // The 0x80 alpha is dropped and only the RGB digits remain.
    EXPECT_EQ(colorHexCode(QColor::fromRgba(0x801565C0)), QStringLiteral("1565C0"));
    EXPECT_EQ(colorHexCode(QColor(Qt::black)), QStringLiteral("000000"));
}

TEST(AccentColor, TheWheelGivesHueByAngleAndSaturationByDistance)
{
    constexpr qreal radius = 100;
    struct Case
    {
        QPointF point;
        int hue;
        qreal saturation;
    };
    // Angles run counter-clockwise with y pointing down: (0,-100) is straight up and gives hue 90,
    // while (0,300), beyond the rim, gives 270 clamped to full saturation. (-50,0) at half the
    // radius gives hue 180 at saturation 0.5. The centre is grey.
    const Case cases[] = {
        {{100, 0}, 0, 1}, {{0, -100}, 90, 1}, {{-50, 0}, 180, 0.5}, {{0, 300}, 270, 1}, {{0, 0}, 0, 0}};
    for (const Case& c : cases) {
        const QColor color = wheelColor(c.point, radius, 1);
        // A grey has no hue (Qt reports -1), so hue is checked only when saturated.
        if (c.saturation > 0) {
            EXPECT_EQ(color.hsvHue(), c.hue) << c.point.x() << "," << c.point.y();
        }
        EXPECT_NEAR(color.hsvSaturationF(), c.saturation, 0.01);
        EXPECT_NEAR(color.valueF(), 1, 0.01);
        const QPointF back = wheelPoint(color, radius);
        // A point inside the wheel must come back as itself; one at or beyond the rim comes back
        // scaled onto it, so (0,300) times 100/300 gives (0,100).
        const QPointF rim = c.saturation < 1 ? c.point : c.point * (radius / std::hypot(c.point.x(), c.point.y()));
        EXPECT_NEAR(back.x(), rim.x(), 1);
        EXPECT_NEAR(back.y(), rim.y(), 1);
    }
}

// A setting held in memory; every write is recorded.
struct RecordedSetting
{
    // value answers primaryColor; writes records every setPrimaryColor call in order.
    std::optional<QColor> value;
    QList<std::optional<QColor>> writes;

    AccentColorParts parts(TimerSource& timers)
    {
        AccentColorParts parts;
        parts.primaryColor = [this] { return value; };
        parts.dynamicColors = [] { return std::nullopt; };
        // Finishes without suspending, so each write shows up at once in the test.
        parts.setPrimaryColor = [this](std::optional<QColor> color) -> QCoro::Task<void> {
            writes << color;
            value = color;
            co_return;
        };
        // The model schedules through these timers, so the test moves time with advance().
        parts.timers = &timers;
        return parts;
    }
};

// Distinct greys tell the drag steps apart.
QColor gray(int level)
{
    return QColor(level, level, level);
}

TEST(AccentColor, ADragStoresOneColourPerIntervalAndTheOneWhereItEnds)
{
    test::FakeTimerSource timers;
    RecordedSetting setting;
    AccentColorModel model(setting.parts(timers));

    // Trace on the fake clock: gray1 at 0 is written and opens a 50-unit interval; gray2 at 10 and
    // gray3 at 20 are held; at 50 gray3 goes out and opens a new interval; gray4 at 50 is still
    // held at 99; the release at 99 writes gray5 at once and drops gray4.
    model.drag(gray(1));
    timers.advance(10);
    model.drag(gray(2));
    timers.advance(10);
    model.drag(gray(3));
    // Only the first of the interval went out; the view already shows the latest.
    EXPECT_EQ(setting.writes, (QList<std::optional<QColor>>{gray(1)}));
    EXPECT_EQ(model.color(), gray(3));

    // The interval ends: its last colour goes out and opens the next interval.
    timers.advance(30);
    EXPECT_EQ(setting.writes, (QList<std::optional<QColor>>{gray(1), gray(3)}));
    model.drag(gray(4));
    timers.advance(49);
    EXPECT_EQ(setting.writes.size(), 2);

    model.release(gray(5));
    EXPECT_EQ(setting.writes, (QList<std::optional<QColor>>{gray(1), gray(3), gray(5)}));
    // Nothing of the drag is left to go out after the release.
    timers.advance(500);
    EXPECT_EQ(setting.writes.size(), 3);
    // No timer is left armed after the release.
    EXPECT_EQ(timers.pendingCount(), 0);

    // A quiet interval lets the next drag's first colour out at once.
    model.drag(gray(6));
    EXPECT_EQ(setting.writes.size(), 4);
}

TEST(AccentColor, DynamicColourTogglesBetweenNoneAndTheDefaultBlue)
{
    test::FakeTimerSource timers;
    RecordedSetting setting;
    // A stored custom colour, so the model starts outside dynamic mode.
    setting.value = QColor(Qt::red);
    AccentColorModel model(setting.parts(timers));
    EXPECT_FALSE(model.dynamic());
    model.toggleDynamic();
    EXPECT_TRUE(model.dynamic());
    // The view shows the seed colour while the setting itself is cleared to nullopt.
    EXPECT_EQ(model.color().rgba(), kDefaultSeedColor);
    model.toggleDynamic();
    // Toggling back stores the seed colour as a custom value.
    EXPECT_EQ(setting.writes, (QList<std::optional<QColor>>{std::nullopt, QColor::fromRgba(kDefaultSeedColor)}));
    // Two digits are rejected with nothing written; "00ff00" is accepted and written through as
    // green.
    EXPECT_FALSE(model.pickHex(QStringLiteral("12")));
    EXPECT_TRUE(model.pickHex(QStringLiteral("00ff00")));
    EXPECT_EQ(setting.value, QColor(Qt::green));
}

// The dialog over a real store: what it stores is what the file holds.
class AccentColorDialogFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own file in its own temporary folder.
        store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        // Dialog writes go through this notifier, so its state and the file agree.
        settings = std::make_unique<SettingsNotifier>(*store);
    }

    void TearDown() override
    {
        // A failed step leaves the dialog open over parts that are about to go.
        Navigator::instance().popToRoot();
        // Also waits for the dialog coroutine, so it never resumes after the store and notifier
        // are destroyed; last is null when no dialog was opened.
        waitFor([this] { return Navigator::instance().openRoutes() == 0 && (!last || last->done); });
    }

    // The raw stored integer, compared with ARGB values that carry alpha 0xFF; nullopt when the
    // key is absent.
    std::optional<qint64> storedColor() const { return store->getInt(QString(kPrimaryColorKey)); }

    std::shared_ptr<test::PendingRoute> open()
    {
        AccentColorParts parts;
        // Read live on each call, so the dialog sees every write, including its own.
        parts.primaryColor = [this] { return settings->state().primaryColor; };
        parts.dynamicColors = [] { return std::nullopt; };
        parts.setPrimaryColor = [this](std::optional<QColor> color) { return settings->setPrimaryColor(color); };
        // Real timers here, since the view runs in real time.
        parts.timers = &TimerSource::system();
        parts.watched = {settings.get()};
        auto pending = std::make_shared<test::PendingRoute>();
        // Held weakly: the pending route holds this task.
        pending->task = [](std::weak_ptr<test::PendingRoute> weak, QCoro::Task<bool> dialog) -> QCoro::Task<void> {
            // If the test has let go of the PendingRoute, the lock fails and the result is
            // dropped.
            const bool result = co_await std::move(dialog);
            if (const auto p = weak.lock()) {
                p->result = result;
                p->done = true;
            }
        }(pending, openAccentColorDialog(Navigator::instance(), std::move(parts)));
        // Kept so TearDown can wait for it.
        last = pending;
        return pending;
    }

    // Declared first, so it is destroyed last, after the store whose file it holds.
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsNotifier> settings;
    std::shared_ptr<test::PendingRoute> last;
};

enum class Leave { cancelButton, escape, tapOutside };

TEST_F(AccentColorDialogFlow, EveryWayOutButOkPutsTheOpeningColourBack)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(900);
    ASSERT_TRUE(root.window);
    // Two opening states, no key and a custom colour, each left three ways: six rounds.
    for (const std::optional<QColor> opening : {std::optional<QColor>(), std::optional(QColor(0x3F51B5))}) {
        // runTask finishes the write before the dialog opens.
        test::runTask(settings->setPrimaryColor(opening));
        for (const Leave leave : {Leave::cancelButton, Leave::escape, Leave::tapOutside}) {
            auto dialog = open();
            // Waits until the dialog is the top route and fully open, so clicks land on it.
            ASSERT_TRUE(waitFor([&] {
                QObject* top = Navigator::instance().topRoute();
                return top && top->objectName() == QStringLiteral("accentColorDialog") && top->property("opened").toBool();
            }));
            // Material red, from the palette.
            ASSERT_TRUE(clickItem(root.window, QStringLiteral("swatch_F44336")));
            // A swatch is stored straight away, before OK.
            ASSERT_TRUE(waitFor([&] { return storedColor() == qint64(0xFFF44336); }));
            EXPECT_EQ(findItem(root.window, QStringLiteral("hexField"))->property("text").toString(), QStringLiteral("F44336"));
            switch (leave) {
            case Leave::cancelButton: ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton"))); break;
            case Leave::escape: QTest::keyClick(root.window, Qt::Key_Escape); break;
            // The top-left corner lies outside the dialog.
            case Leave::tapOutside: QTest::mouseClick(root.window, Qt::LeftButton, {}, QPoint(5, 5)); break;
            }
            ASSERT_TRUE(waitFor([&] { return dialog->done; })) << int(leave);
            EXPECT_EQ(dialog->result, QVariant(false));
            EXPECT_TRUE(waitFor([&] { return settings->state().primaryColor == opening; })) << int(leave);
            // The file follows the restore: the key is removed when the opening had none, or holds
            // its ARGB.
            EXPECT_EQ(storedColor(), opening ? std::optional(argbOf(*opening)) : std::nullopt);
        }
    }

    // "OK" keeps what was picked, here a typed code.
    auto dialog = open();
    QQuickItem* field = nullptr;
    // The assignment inside the lambda keeps the found field for the steps below.
    ASSERT_TRUE(waitFor([&] { return (field = findItem(root.window, QStringLiteral("hexField"))) && field->isVisible(); }));
    // Lower-case input, set as typing would set it.
    field->setProperty("text", QStringLiteral("00897b"));
    ASSERT_TRUE(waitFor([&] { return storedColor() == qint64(0xFF00897B); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    EXPECT_EQ(dialog->result, QVariant(true));
    EXPECT_EQ(storedColor(), qint64(0xFF00897B));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AccentColorDialogFlow, OpeningWithDynamicColoursAndCancellingRemovesTheKey)
{
    auto root = test::loadRoot(900);
    ASSERT_TRUE(root.window);
    auto dialog = open();
    // With no key stored, the dialog opens in dynamic mode; the button turns it off, which stores
    // the seed colour, as in the model test.
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("dynamicColorButton")));
    ASSERT_TRUE(waitFor([&] { return storedColor() == qint64(kDefaultSeedColor); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("customTab")));
    QQuickItem* wheel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (wheel = findItem(root.window, QStringLiteral("colorWheel"))) && wheel->isVisible(); }));
    // The dialog takes the custom picker's height and centres itself again.
    QQuickItem* custom = findItem(root.window, QStringLiteral("customPicker"));
    // The layout has settled when the tab area matches the picker's implicit height, the popup
    // matches its own, and its y is within a pixel of (window height - height) / 2.
    ASSERT_TRUE(waitFor([&] {
        if (custom->parentItem()->height() != custom->implicitHeight())
            return false;
        QObject* popup = Navigator::instance().topRoute();
        const qreal height = popup->property("height").toReal();
        return height == popup->property("implicitHeight").toReal()
            && qAbs(popup->property("y").toReal() - (root.window->height() - height) / 2) < 1;
    }));
    const QPointF centre = wheel->mapToScene(QPointF(wheel->width() / 2, wheel->height() / 2));
    // A drag across the wheel to its right rim: red at full saturation.
    const QPointF rim = wheel->mapToScene(QPointF(wheel->width() - 1, wheel->height() / 2));
    QTest::mousePress(root.window, Qt::LeftButton, {}, centre.toPoint());
    // Ten moves, so the colour passes through the throttled drag path before the release.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(root.window, (centre + (rim - centre) * step / 10).toPoint());
    QTest::mouseRelease(root.window, Qt::LeftButton, {}, rim.toPoint());
    ASSERT_TRUE(waitFor([&] {
        const auto stored = storedColor();
        const QColor color = QColor::fromRgba(QRgb(stored.value_or(0)));
        // Red sits at hue 0, so hues within 3 degrees either side of the wrap are accepted, with
        // near-full saturation at the rim.
        return stored && (color.hsvHue() <= 3 || color.hsvHue() >= 357) && color.hsvSaturationF() > 0.95;
    })) << QString::number(storedColor().value_or(0), 16).toStdString();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    // The opening state had no key, so cancelling removes it rather than writing a colour.
    EXPECT_TRUE(waitFor([&] { return !store->contains(QString(kPrimaryColorKey)); }));
    EXPECT_FALSE(settings->state().primaryColor);
}

} // namespace
} // namespace couchwave
