#include "core/one_shot.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/controls/theme.h"
#include "ui/controls/theme_binding.h"
#include "ui/settings/accent_color_dialog.h"
#include "ui/settings/accent_color_setting.h"

#include "support/case_name.h"
#include "support/fake_timer_source.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "ui/settings/settings_fakes.h"
#include "ui/ui_fixture.h"

#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace couchwave {
namespace {

using test::clickItem;
using test::findItem;
using test::waitFor;

struct HexCase
{
    const char* text;
    std::optional<QRgb> color;
};

class ColorCodes : public testing::TestWithParam<HexCase> {};

TEST_P(ColorCodes, ReadAsRrggbb)
{
    const std::optional<QColor> parsed = parseColorHex(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(parsed.has_value(), GetParam().color.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->rgba(), *GetParam().color);
        // And written back as the dialog shows it.
        EXPECT_EQ(colorHexCode(*parsed), QString::fromUtf8(GetParam().text).trimmed().remove(u'#').toUpper());
    }
}

INSTANTIATE_TEST_SUITE_P(AccentColor, ColorCodes,
    testing::Values(HexCase{"1565C0", 0xFF1565C0}, HexCase{"1565c0", 0xFF1565C0}, HexCase{"#F44336", 0xFFF44336},
        HexCase{" 000000 ", 0xFF000000}, HexCase{"FFFFFF", 0xFFFFFFFF}, HexCase{"", std::nullopt},
        HexCase{"12345", std::nullopt}, HexCase{"1234567", std::nullopt}, HexCase{"FF1565C0", std::nullopt},
        HexCase{"GG0000", std::nullopt}, HexCase{"0x1565C0", std::nullopt}, HexCase{"15 65C0", std::nullopt}));

TEST(AccentColor, TheCodeLeavesTheAlphaOut)
{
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
    const Case cases[] = {
        {{100, 0}, 0, 1}, {{0, -100}, 90, 1}, {{-50, 0}, 180, 0.5}, {{0, 300}, 270, 1}, {{0, 0}, 0, 0}};
    for (const Case& c : cases) {
        const QColor color = wheelColor(c.point, radius, 1);
        if (c.saturation > 0) {
            EXPECT_EQ(color.hsvHue(), c.hue) << c.point.x() << "," << c.point.y();
        }
        EXPECT_NEAR(color.hsvSaturationF(), c.saturation, 0.01);
        EXPECT_NEAR(color.valueF(), 1, 0.01);
        const QPointF back = wheelPoint(color, radius);
        const QPointF rim = c.saturation < 1 ? c.point : c.point * (radius / std::hypot(c.point.x(), c.point.y()));
        EXPECT_NEAR(back.x(), rim.x(), 1);
        EXPECT_NEAR(back.y(), rim.y(), 1);
    }
}

QColor gray(int level)
{
    return QColor(level, level, level);
}

TEST(AccentColor, ADragStoresOneColourPerIntervalAndTheOneWhereItEnds)
{
    test::FakeTimerSource timers;
    const auto setting = std::make_shared<test::MemoryAccentColor>();
    AccentColorModel model(setting, std::nullopt, timers);

    model.drag(gray(1));
    timers.advance(10);
    model.drag(gray(2));
    timers.advance(10);
    model.drag(gray(3));
    // Only the first of the interval went out; the view already shows the latest.
    EXPECT_EQ(setting->writes, (QList<std::optional<QColor>>{gray(1)}));
    EXPECT_EQ(model.color(), gray(3));

    // The interval ends: its last colour goes out and opens the next interval.
    timers.advance(30);
    EXPECT_EQ(setting->writes, (QList<std::optional<QColor>>{gray(1), gray(3)}));
    model.drag(gray(4));
    timers.advance(49);
    EXPECT_EQ(setting->writes.size(), 2);

    model.release(gray(5));
    EXPECT_EQ(setting->writes, (QList<std::optional<QColor>>{gray(1), gray(3), gray(5)}));
    // Nothing of the drag is left to go out after the release.
    timers.advance(500);
    EXPECT_EQ(setting->writes.size(), 3);
    EXPECT_EQ(timers.pendingCount(), 0);

    // A quiet interval lets the next drag's first colour out at once.
    model.drag(gray(6));
    EXPECT_EQ(setting->writes.size(), 4);
}

TEST(AccentColor, DynamicColourTogglesBetweenNoneAndTheDefaultBlue)
{
    test::FakeTimerSource timers;
    const auto setting = std::make_shared<test::MemoryAccentColor>(QColor(Qt::red));
    AccentColorModel model(setting, std::nullopt, timers);
    EXPECT_FALSE(model.dynamic());
    model.toggleDynamic();
    EXPECT_TRUE(model.dynamic());
    EXPECT_EQ(model.color().rgba(), kDefaultSeedColor);
    model.toggleDynamic();
    EXPECT_EQ(setting->writes, (QList<std::optional<QColor>>{std::nullopt, QColor::fromRgba(kDefaultSeedColor)}));
    EXPECT_FALSE(model.pickHex(QStringLiteral("12")));
    EXPECT_TRUE(model.pickHex(QStringLiteral("00ff00")));
    EXPECT_EQ(setting->value, QColor(Qt::green));
}

using Writes = QList<std::optional<QColor>>;

// A setting whose writes are held until the test lets them land, oldest first, as the
// store's are: the value reads as changed, and listeners hear of it, only once its write
// has landed.
class HeldSetting final : public Notifier<std::optional<QColor>>, public AccentColorSetting
{
public:
    using Notifier::Notifier;
    ~HeldSetting() override
    {
        for (Held& held : m_held)
            held.landed.close();
    }

    std::optional<QColor> primaryColor() const override { return state(); }
    QCoro::Task<void> setPrimaryColor(std::optional<QColor> color) override { return write(color); }
    NotifierBase& changes() override { return *this; }

    int held() const { return int(m_held.size()); }

    // The oldest held write lands, and whoever waited for it has run.
    void landOne()
    {
        Held next = std::move(m_held.front());
        m_held.pop_front();
        setState(next.color);
        next.landed.set(true);
        test::FakeTimerSource::settle();
    }

    // Every write asked for, held or landed.
    Writes writes;

private:
    struct Held
    {
        std::optional<QColor> color;
        OneShot<bool> landed;
    };

    QCoro::Task<void> write(std::optional<QColor> color)
    {
        writes << color;
        m_held.push_back({color, {}});
        OneShot<bool> landed = m_held.back().landed;
        auto landing = landed.wait();
        co_await landing;
    }

    std::deque<Held> m_held;
};

// The dialog's choices in one pass of the loop, before any of its writes has landed.
struct LastChoiceCase
{
    const char* name;
    std::optional<QColor> opening;
    std::function<void(AccentColorModel&, test::FakeTimerSource&)> choose;
    // What the dialog asks the setting to store, in order; the last one is the choice.
    Writes writes;
};

class LastChoice : public testing::TestWithParam<LastChoiceCase> {};

// Dynamic colour turns on or off from what was chosen last, not from what the setting
// held before; the dialog shows that choice while the earlier writes land.
TEST_P(LastChoice, WinsInTheSettingAndOnScreen)
{
    const LastChoiceCase& c = GetParam();
    test::FakeTimerSource timers;
    const auto held = std::make_shared<HeldSetting>(c.opening);
    HeldSetting& setting = *held;
    AccentColorModel model(held, std::nullopt, timers);
    c.choose(model, timers);
    EXPECT_EQ(setting.writes, c.writes);

    const std::optional<QColor> chosen = c.writes.constLast();
    const QColor shown = chosen.value_or(QColor::fromRgba(kDefaultSeedColor));
    EXPECT_EQ(model.dynamic(), !chosen.has_value()) << "before any write landed";
    EXPECT_EQ(model.color().rgba(), shown.rgba()) << "before any write landed";
    while (setting.held() > 0) {
        setting.landOne();
        EXPECT_EQ(model.dynamic(), !chosen.has_value()) << setting.held() << " writes held";
        EXPECT_EQ(model.color().rgba(), shown.rgba()) << setting.held() << " writes held";
    }
    // Nothing of a drag is left to land over the choice.
    timers.advance(10 * AccentColorModel::kDragWriteInterval.count());
    EXPECT_EQ(setting.writes, c.writes);
    EXPECT_EQ(setting.state(), chosen);
}

const QColor kRed(0xF44336);
const QColor kGreen(0x4CAF50);
const QColor kDefaultBlue = QColor::fromRgba(kDefaultSeedColor);

INSTANTIATE_TEST_SUITE_P(AccentColor, LastChoice,
    testing::Values(
        LastChoiceCase{"APickThenDynamicColour", std::nullopt,
            [](AccentColorModel& m, test::FakeTimerSource&) {
                m.pick(kRed);
                m.toggleDynamic();
            },
            {kRed, std::nullopt}},
        LastChoiceCase{"APickOverAColourThenDynamicColour", kRed,
            [](AccentColorModel& m, test::FakeTimerSource&) {
                m.pick(kGreen);
                m.toggleDynamic();
            },
            {kGreen, std::nullopt}},
        LastChoiceCase{"DynamicColourTwice", kRed,
            [](AccentColorModel& m, test::FakeTimerSource&) {
                m.toggleDynamic();
                m.toggleDynamic();
            },
            {std::nullopt, kDefaultBlue}},
        LastChoiceCase{"DynamicColourThenAPick", kRed,
            [](AccentColorModel& m, test::FakeTimerSource&) {
                m.toggleDynamic();
                m.pick(kGreen);
            },
            {std::nullopt, kGreen}},
        LastChoiceCase{"TwoPicks", kRed,
            [](AccentColorModel& m, test::FakeTimerSource&) {
                m.pick(kGreen);
                m.pick(kDefaultBlue);
            },
            {kGreen, kDefaultBlue}},
        LastChoiceCase{"ADragWithAColourNotYetWrittenThenDynamicColour", std::nullopt,
            [](AccentColorModel& m, test::FakeTimerSource& timers) {
                m.drag(gray(1));
                timers.advance(10);
                m.drag(gray(2));
                m.toggleDynamic();
            },
            {gray(1), std::nullopt}},
        LastChoiceCase{"ADragEndedThenDynamicColour", std::nullopt,
            [](AccentColorModel& m, test::FakeTimerSource& timers) {
                m.drag(gray(1));
                timers.advance(10);
                m.release(gray(2));
                m.toggleDynamic();
            },
            {gray(1), gray(2), std::nullopt}}),
    test::NamedCase());

// A setting whose store refuses every write.
class RefusedSetting final : public AccentColorSetting
{
public:
    explicit RefusedSetting(std::optional<QColor> value) : m_value(value) {}
    std::optional<QColor> primaryColor() const override { return m_value; }
    QCoro::Task<void> setPrimaryColor(std::optional<QColor>) override
    {
        throw PreferencesError(PreferencesError::Kind::Refused, QStringLiteral("refused"));
        co_return;
    }
    NotifierBase& changes() override { return m_quiet; }

private:
    std::optional<QColor> m_value;
    NotifierBase m_quiet;
};

TEST(AccentColor, ARefusedLastWriteShowsTheSettingAgain)
{
    test::FakeTimerSource timers;
    AccentColorModel model(std::make_shared<RefusedSetting>(kRed), std::nullopt, timers);
    model.pick(kGreen);
    EXPECT_EQ(model.color(), kRed);
    model.toggleDynamic();
    EXPECT_FALSE(model.dynamic());
    EXPECT_EQ(model.color(), kRed);
}

// The dialog over a real store: what it stores is what the file holds.
class AccentColorDialogFlow : public testing::Test
{
protected:
    test::UiObjects ui;
    void SetUp() override
    {
        store = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        settings = std::make_unique<SettingsNotifier>(*store, ui.texts);
    }

    void TearDown() override
    {
        // A failed step leaves the dialog open over a setting that is about to go.
        ui.navigator.popToRoot();
        waitFor([this] {
            // A held setting lets every write land, the opening colour put back included.
            while (held && held->held() > 0)
                held->landOne();
            return ui.navigator.openRoutes() == 0 && (!last || last->done);
        });
    }

    std::optional<qint64> storedColor() const { return store->getInt(QString(kPrimaryColorKey)); }

    std::shared_ptr<AccentColorSetting> stored() { return std::make_shared<StoredAccentColor>(*settings); }

    std::shared_ptr<test::PendingRoute> open() { return open(stored(), *qtTimers); }

    std::shared_ptr<test::PendingRoute> open(std::shared_ptr<AccentColorSetting> setting, TimerSource& timerSource)
    {
        auto pending = std::make_shared<test::PendingRoute>();
        // Held weakly: the pending route holds this task.
        pending->task = [](std::weak_ptr<test::PendingRoute> weak, QCoro::Task<bool> dialog) -> QCoro::Task<void> {
            const bool result = co_await dialog;
            if (const auto p = weak.lock()) {
                p->result = result;
                p->done = true;
            }
        }(pending, openAccentColorDialog(ui.navigator, std::move(setting), std::nullopt, timerSource));
        last = pending;
        return pending;
    }

    // The dialog that is open, once it is.
    AccentColorModel* openedModel() const
    {
        QObject* top = ui.navigator.topRoute();
        if (!top || top->objectName() != QStringLiteral("accentColorDialog") || !top->property("opened").toBool())
            return nullptr;
        return qobject_cast<AccentColorModel*>(top->property("model").value<QObject*>());
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsNotifier> settings;
    // For dialogs over a held setting; they outlive the dialog's closing in TearDown.
    test::FakeTimerSource timers;
    const std::unique_ptr<TimerSource> qtTimers = makeQtTimerSource();
    std::shared_ptr<HeldSetting> held;
    std::shared_ptr<test::PendingRoute> last;
};

enum class Leave { cancelButton, escape, tapOutside };

TEST_F(AccentColorDialogFlow, EveryWayOutButOkPutsTheOpeningColourBack)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    for (const std::optional<QColor> opening : {std::optional<QColor>(), std::optional(QColor(0x3F51B5))}) {
        test::runTask(settings->setPrimaryColor(opening));
        for (const Leave leave : {Leave::cancelButton, Leave::escape, Leave::tapOutside}) {
            auto dialog = open();
            ASSERT_TRUE(waitFor([&] {
                QObject* top = ui.navigator.topRoute();
                return top && top->objectName() == QStringLiteral("accentColorDialog") && top->property("opened").toBool();
            }));
            // Material red, from the palette.
            ASSERT_TRUE(clickItem(root.window, QStringLiteral("swatch_F44336")));
            ASSERT_TRUE(waitFor([&] { return storedColor() == qint64(0xFFF44336); }));
            EXPECT_EQ(findItem(root.window, QStringLiteral("hexField"))->property("text").toString(), QStringLiteral("F44336"));
            switch (leave) {
            case Leave::cancelButton: ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton"))); break;
            case Leave::escape: QTest::keyClick(root.window, Qt::Key_Escape); break;
            case Leave::tapOutside: QTest::mouseClick(root.window, Qt::LeftButton, {}, QPoint(5, 5)); break;
            }
            ASSERT_TRUE(waitFor([&] { return dialog->done; })) << int(leave);
            EXPECT_EQ(dialog->result, QVariant(false));
            EXPECT_TRUE(waitFor([&] { return settings->state().primaryColor == opening; })) << int(leave);
            EXPECT_EQ(storedColor(), opening ? std::optional(argbOf(*opening)) : std::nullopt);
        }
    }

    // "OK" keeps what was picked, here a typed code.
    auto dialog = open();
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitFor([&] { return (field = findItem(root.window, QStringLiteral("hexField"))) && field->isVisible(); }));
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
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    auto dialog = open();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("dynamicColorButton")));
    ASSERT_TRUE(waitFor([&] { return storedColor() == qint64(kDefaultSeedColor); }));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("customTab")));
    QQuickItem* wheel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (wheel = findItem(root.window, QStringLiteral("colorWheel"))) && wheel->isVisible(); }));
    // The dialog takes the custom picker's height and centres itself again.
    QQuickItem* custom = findItem(root.window, QStringLiteral("customPicker"));
    ASSERT_TRUE(waitFor([&] {
        if (custom->parentItem()->height() != custom->implicitHeight())
            return false;
        QObject* popup = ui.navigator.topRoute();
        const qreal height = popup->property("height").toReal();
        return height == popup->property("implicitHeight").toReal()
            && qAbs(popup->property("y").toReal() - (root.window->height() - height) / 2) < 1;
    }));
    const QPointF centre = wheel->mapToScene(QPointF(wheel->width() / 2, wheel->height() / 2));
    // A drag across the wheel to its right rim: red at full saturation.
    const QPointF rim = wheel->mapToScene(QPointF(wheel->width() - 1, wheel->height() / 2));
    QTest::mousePress(root.window, Qt::LeftButton, {}, centre.toPoint());
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(root.window, (centre + (rim - centre) * step / 10).toPoint());
    QTest::mouseRelease(root.window, Qt::LeftButton, {}, rim.toPoint());
    ASSERT_TRUE(waitFor([&] {
        const auto stored = storedColor();
        const QColor color = QColor::fromRgba(QRgb(stored.value_or(0)));
        return stored && (color.hsvHue() <= 3 || color.hsvHue() >= 357) && color.hsvSaturationF() > 0.95;
    })) << QString::number(storedColor().value_or(0), 16).toStdString();
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    EXPECT_TRUE(waitFor([&] { return !store->contains(QString(kPrimaryColorKey)); }));
    EXPECT_FALSE(settings->state().primaryColor);
}

// The stored setting, counting the writes that have landed.
class CountedSetting final : public AccentColorSetting
{
public:
    explicit CountedSetting(SettingsNotifier& settings) : m_stored(settings) {}
    std::optional<QColor> primaryColor() const override { return m_stored.primaryColor(); }
    QCoro::Task<void> setPrimaryColor(std::optional<QColor> color) override
    {
        auto writing = m_stored.setPrimaryColor(color);
        co_await writing;
        ++landed;
    }
    NotifierBase& changes() override { return m_stored.changes(); }

    int landed = 0;

private:
    StoredAccentColor m_stored;
};

// Over the real store and the window's theme: a pick whose write is still on its way
// when Dynamic colour is pressed ends as dynamic colours in the file and the theme.
TEST_F(AccentColorDialogFlow, DynamicColourPressedBeforeAPickIsStoredEndsDynamic)
{
    ThemeController& theme = ui.theme;
    {
        ThemeBinding binding(theme, *settings, ui.texts, nullptr);
        const auto counted = std::make_shared<CountedSetting>(*settings);
        const int& landed = counted->landed;
        AccentColorModel model(counted, std::nullopt, timers);
        // One pass of the loop: the store has not even started the pick's write.
        model.pick(kRed);
        model.toggleDynamic();
        EXPECT_TRUE(model.dynamic());
        ASSERT_TRUE(waitFor([&] { return landed == 2; }));
        EXPECT_FALSE(store->contains(QString(kPrimaryColorKey)));
        EXPECT_EQ(settings->state().primaryColor, std::nullopt);
        EXPECT_FALSE(theme.accentColor().isValid());
        EXPECT_TRUE(model.dynamic());
        EXPECT_EQ(model.color().rgba(), kDefaultSeedColor);
    }
    theme.setThemeMode(QStringLiteral("system"));
    theme.setAccentColor(QColor());
}

// Cancel answers at once, while the dialog still closes: a drag colour waiting for its
// interval, or a release the closing view still sends, must not land after the opening
// colour was put back.
TEST_F(AccentColorDialogFlow, NothingOfADragLandsAfterCancelPutTheOpeningColourBack)
{
    test::QmlWarningGuard guard;
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    const QColor opening(0x3F51B5);
    held = std::make_shared<HeldSetting>(opening);
    auto dialog = open(held, timers);
    QPointer<AccentColorModel> model;
    ASSERT_TRUE(waitFor([&] { return (model = openedModel()); }));
    model->drag(gray(1));
    model->drag(gray(2));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("cancelButton")));
    ASSERT_TRUE(waitFor([&] { return held->writes.size() == 2; }));
    EXPECT_EQ(held->writes.constLast(), opening);

    timers.advance(AccentColorModel::kDragWriteInterval.count());
    if (model)
        model->release(gray(3));
    EXPECT_EQ(held->writes, (Writes{gray(1), opening}));
    while (held->held() > 0)
        held->landOne();
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    EXPECT_EQ(dialog->result, QVariant(false));
    EXPECT_EQ(held->state(), opening);
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

// OK keeps the colour shown last, also a drag colour still waiting for its interval.
TEST_F(AccentColorDialogFlow, OkStoresTheDragColourNotYetWritten)
{
    auto root = test::loadRoot(ui, 900);
    ASSERT_TRUE(root.window);
    held = std::make_shared<HeldSetting>(std::nullopt);
    auto dialog = open(held, timers);
    QPointer<AccentColorModel> model;
    ASSERT_TRUE(waitFor([&] { return (model = openedModel()); }));
    model->drag(gray(1));
    model->drag(gray(2));
    ASSERT_TRUE(clickItem(root.window, QStringLiteral("okButton")));
    ASSERT_TRUE(waitFor([&] { return dialog->done; }));
    EXPECT_EQ(dialog->result, QVariant(true));
    EXPECT_EQ(held->writes, (Writes{gray(1), gray(2)}));

    timers.advance(AccentColorModel::kDragWriteInterval.count());
    if (model)
        model->drag(gray(3));
    EXPECT_EQ(held->writes, (Writes{gray(1), gray(2)}));
    while (held->held() > 0)
        held->landOne();
    EXPECT_EQ(held->state(), gray(2));
}

} // namespace
} // namespace couchwave
