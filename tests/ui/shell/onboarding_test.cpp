/*
 * Tests the onboarding model without a window (stepping, the animation lock, the wheel rules and
 * finishing), the welcome gate's stored completion, and the gate in a loaded window: focus kept
 * inside the onboarding, the Next, Next, Get started path, and the card and language-menu layout.
 * The model moves only with a pager attached, makes one move at a time and refuses the next until
 * stepAnimationDone is called. The wheel rules are a table of start step, deltas, pointer position
 * and page scroll against whether the wheel is claimed and where the step ends.
 */
#include "core/app_locale.h"
#include "core/one_shot.h"
#include "core/persistence.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/shell/onboarding_model.h"

#include "support/run_task.h"
#include "support/temp_config_home.h"
#include "ui/ui_fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace couchwave {
namespace {

using test::runTask;
using test::waitFor;


TEST(Onboarding, ASecondNextWhileMovingMovesNoFurther)
{
    // No finishing task is given; these tests never finish.
    OnboardingModel model(nullptr);
    // Without an attached pager the model refuses every move.
    model.setPagerAttached(true);
    QSignalSpy moves(&model, &OnboardingModel::stepAnimationRequested);
    model.next();
    // The second Next comes while the first move animates and is ignored: still step 1 and one
    // animation request.
    model.next();
    EXPECT_EQ(model.step(), 1);
    EXPECT_TRUE(model.animating());
    EXPECT_EQ(moves.size(), 1);
    // Ends the animation, so the next Next may move again, here to step 2, the last one.
    model.stepAnimationDone();
    model.next();
    EXPECT_EQ(model.step(), 2);
    EXPECT_TRUE(model.lastStep());
    ASSERT_EQ(moves.size(), 2);
    // "Next" brings the page back to its top; other moves leave it.
    EXPECT_TRUE(moves.at(1).at(1).toBool());
}

TEST(Onboarding, StepsMoveOnlyWithAPagerToAnotherValidStep)
{
    OnboardingModel model(nullptr);
    // No pager attached yet, so even a valid step is refused.
    EXPECT_FALSE(model.goToStep(1));
    model.setPagerAttached(true);
    EXPECT_FALSE(model.goToStep(-1));
    // Valid steps are 0 to 2; -1 and 3 are out of range, and 0 is refused because it is the
    // current step.
    EXPECT_FALSE(model.goToStep(3));
    EXPECT_FALSE(model.goToStep(0));
    EXPECT_TRUE(model.goToStep(2));
    EXPECT_EQ(model.step(), 2);
}

// One wheel case: the start step, whether a move is running, the angle deltas, whether the pointer
// is over the pager, whether the page is scrolled, whether wheel() claims the event and the step
// expected after it.
struct WheelCase
{
    const char* name;
    int step;
    bool animating;
    int dx;
    int dy;
    bool overPager;
    bool scrolledDown;
    bool claimed;
    int stepAfter;
};

class OnboardingWheel : public testing::TestWithParam<WheelCase>
{
};

// Qt's sign: a negative angle delta is a wheel turned towards the user (down, or right).
TEST_P(OnboardingWheel, FollowsTheWheelRules)
{
    const WheelCase& c = GetParam();
    OnboardingModel model(nullptr);
    model.setPagerAttached(true);
    // Reaches the start step and ends its animation, so the case starts from a resting model.
    if (c.step > 0) {
        model.goToStep(c.step);
        model.stepAnimationDone();
    }
    // Starts a move to another step so the model is animating; step() then reads the move's
    // target, and stepAfter is not used.
    if (c.animating)
        model.goToStep(c.step == 0 ? 1 : 0);
    const int before = model.step();
    EXPECT_EQ(model.wheel(c.dx, c.dy, c.overPager, c.scrolledDown), c.claimed);
    // While a move runs, the step stays where that move is heading, whatever the wheel did.
    EXPECT_EQ(model.step(), c.animating ? before : c.stepAfter);
}

// E.g. theLargerComponentDecides: dx -120 outweighs dy 40, and negative means forward, so the step
// goes from 0 to 1. Beside the pager a scrolled page keeps the wheel; over the pager the step
// moves anyway.
INSTANTIATE_TEST_SUITE_P(Cases, OnboardingWheel,
    testing::Values(WheelCase{"downMovesOn", 0, false, 0, -120, true, false, true, 1},
        WheelCase{"upOnTheFirstStepIsLeftToThePage", 0, false, 0, 120, true, false, false, 0},
        WheelCase{"upMovesBack", 1, false, 0, 120, false, false, true, 0},
        WheelCase{"downOnTheLastStepIsLeftToThePage", 2, false, 0, -120, true, false, false, 2},
        WheelCase{"theLargerComponentDecides", 0, false, -120, 40, true, false, true, 1},
        WheelCase{"besideThePagerAScrolledPageScrollsFirst", 0, false, 0, -120, false, true, false, 0},
        WheelCase{"overThePagerTheStepMovesAnyway", 0, false, 0, -120, true, true, true, 1},
        WheelCase{"nothingDoesNothing", 0, false, 0, 0, true, false, false, 0},
        WheelCase{"whileMovingEverySignalIsSwallowed", 0, true, 0, 120, true, false, true, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Onboarding, FinishingRunsOnceAndAFailureLetsTheUserTryAgain)
{
    int calls = 0;
    bool fail = true;
    // Each finish waits here until the test lets it end.
    OneShot<bool> release;
    // The finishing task counts its runs, waits on the gate, then fails or ends by the fail flag.
    OnboardingModel model([&]() -> QCoro::Task<void> {
        ++calls;
        // The gate is taken at the start of each run, so the second finish waits on the fresh
        // OneShot assigned to release before it.
        OneShot<bool> gate = release;
        auto released = gate.wait();
        co_await released;
        if (fail)
            throw std::runtime_error("No space left on device");
    });
    model.finish();
    // A finish while one is still running is ignored: the task ran once.
    model.finish();
    EXPECT_TRUE(model.finishing());
    EXPECT_EQ(calls, 1);
    release.set(true);
    // The throw ends finishing instead of leaving it stuck, so the user can try again.
    EXPECT_TRUE(waitFor([&] { return !model.finishing(); }));

    fail = false;
    release = OneShot<bool>();
    model.finish();
    // The retry runs the task a second time; this time it ends without a throw.
    EXPECT_EQ(calls, 2);
    release.set(true);
    EXPECT_TRUE(waitFor([&] { return !model.finishing(); }));
}

TEST(WelcomeGate, AFreshStoreShowsTheOnboardingUntilItIsCompleted)
{
    // A fresh config home, so the store opened below is new and empty.
    test::TempConfigHome home;
    {
        auto store = PreferencesStore::open();
        WelcomeGateModel gate(*store);
        EXPECT_TRUE(gate.showWelcome());
        runTask(gate.complete());
        // complete() turns the welcome off at once.
        EXPECT_FALSE(gate.showWelcome());
    }
    // Reopening proves the completion was written under kWelcomeCompletedKey, and a new gate reads
    // it.
    auto reopened = PreferencesStore::open();
    EXPECT_EQ(reopened->getBool(QString(kWelcomeCompletedKey)), true);
    WelcomeGateModel again(*reopened);
    EXPECT_FALSE(again.showWelcome());
}

TEST(WelcomeGate, AMigratedStoreGoesStraightHome)
{
    test::TempConfigHome home;
    // A version 1 file with earlier settings; loading it through persistence counts as an existing
    // user, so no welcome shows.
    home.writePreferences(R"({"version": 1, "port": 41286, "alias": "Den"})");
    TranslationSettings language;
    auto service = runTask(loadPersistence(language));
    WelcomeGateModel gate(*service.preferences);
    EXPECT_FALSE(gate.showWelcome());
}

// The gate over a fresh store, in the window: the onboarding shows over the home page.
class WelcomeGateWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.window); }
    void TearDown() override
    {
        EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    }

    // Members are built in this order: the config home exists before the store opens, the store
    // before the gate, and the gate before the window that shows it.
    test::QmlWarningGuard guard;
    test::UiObjects ui;
    test::TempConfigHome home;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open();
    WelcomeGateModel gate{*store};
    test::LoadedRoot root = test::loadRoot(ui, 900, 700, &gate);
};

// While the onboarding shows, Tab never lands on the home page's controls underneath.
TEST_F(WelcomeGateWindow, TabStaysInsideTheOnboardingWhileItShows)
{
    QQuickItem* onboarding = test::findItem(root.window, QStringLiteral("onboardingPage"));
    QQuickItem* homePage = test::findItem(root.window, QStringLiteral("homePage"));
    ASSERT_TRUE(onboarding && homePage);
    // The home page sits under the onboarding but is hidden.
    EXPECT_FALSE(homePage->isVisible());
    // Twelve Tab presses; every focus they reach must be inside the onboarding page.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(root.window, Qt::Key_Tab);
        QQuickItem* focused = root.window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(onboarding->isAncestorOf(focused)) << focused->objectName().toStdString();
    }
}

// The robot's path, in the window: Next, Next, Get started, and the home page underneath.
TEST_F(WelcomeGateWindow, NextNextGetStartedFadesToTheHomePage)
{
    OnboardingModel& onboarding = *gate.onboarding();
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("nextButton")));
    // Each Next must finish its animation before the next click, or that click would be ignored.
    EXPECT_TRUE(waitFor([&] { return onboarding.step() == 1 && !onboarding.animating(); }));
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("nextButton")));
    EXPECT_TRUE(waitFor([&] { return onboarding.step() == 2 && !onboarding.animating(); }));
    // A QPointer, so the check below can tell whether the same page stays throughout the fade.
    const QPointer<QQuickItem> page = test::findItem(root.window, QStringLiteral("onboardingPage"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("getStartedButton")));
    EXPECT_TRUE(waitFor([&] { return !gate.showWelcome(); }));
    // Through the whole fade the same page shows its last card, as its dots do.
    bool fading = false;
    bool leftTheLastCard = false;
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* shown = test::findItem(root.window, QStringLiteral("onboardingPage"));
        if (!shown)
            return true;
        fading = true;
        // Position 2.0 is the last card; any other position or another page instance means the
        // fade left the last card.
        leftTheLastCard |= shown != page || shown->property("position").toDouble() != 2.0;
        return false;
    }));
    EXPECT_TRUE(fading);
    EXPECT_FALSE(leftTheLastCard);
    QQuickItem* homePage = test::findItem(root.window, QStringLiteral("homePage"));
    ASSERT_TRUE(homePage);
    EXPECT_TRUE(homePage->isVisible());
    // Get started stored the completion in the store.
    EXPECT_EQ(store->getBool(QString(kWelcomeCompletedKey)), true);
}

// The three cards are one height, and the language menu shows every language whole.
TEST(WelcomeGateLayout, CardsAreOneHeightAndTheLanguageMenuFitsItsLongestName)
{
    test::UiObjects ui;
    test::QmlWarningGuard guard;
    test::TempConfigHome home;
    std::unique_ptr<PreferencesStore> store = PreferencesStore::open();
    SettingsNotifier settings(*store, ui.texts);
    // With settings and texts the gate offers a language choice.
    WelcomeGateModel gate(*store, &settings, &ui.texts);
    // A narrow, tall window of 480 by 800.
    test::LoadedRoot root = test::loadRoot(ui, 480, 800, &gate);
    ASSERT_TRUE(root.window);
    std::vector<qreal> heights;
    for (const char* name : {"onboardingCard_0", "onboardingCard_1", "onboardingCard_2"}) {
        QQuickItem* card = test::findItem(root.window, QString::fromLatin1(name));
        ASSERT_TRUE(card) << name;
        heights.push_back(card->height());
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(heights[1], heights[2]);

    // The menu lists one entry more than there are app locales.
    const int languages = 1 + int(allAppLocales().size());
    ASSERT_TRUE(waitFor([&] { return gate.onboarding()->languageNames().size() == languages; }));
    ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("languageChoice")));
    QQuickItem* choice = test::findItem(root.window, QStringLiteral("languageChoice"));
    QObject* menu = choice->property("popup").value<QObject*>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    QQuickItem* list = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(list);
    for (int i = 0; i < languages; ++i) {
        // Positioning first creates the entry's delegate, since itemAtIndex gives null for entries
        // that are not instantiated.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 2 /* Contain */));
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_TRUE(entry) << i;
        const auto* label = entry->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(label) << i;
        // A label whose implicit width exceeds its width would not show its whole name.
        EXPECT_LE(label->implicitWidth(), label->width()) << entry->property("text").toString().toStdString();
    }
    // Escape closes the menu; the wait checks it is no longer visible.
    QTest::keyClick(root.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace couchwave
