/*
 * Captures the home page at each listed width, theme and language as PNG files for people to look
 * at. The enabled test starts a child process on a fresh X display that runs the disabled capture
 * test, then checks that every file loads. The child walks kShots in order, applying locale and
 * theme before loading each window, then grabs and saves it.
 */
#include "ui_fixture.h"

#include "i18n/translation_settings.h"
#include "support/run_task.h"
#include "support/x11_session.h"
#include "ui/theme.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

const QString kShotsDir = QStringLiteral(COUCHWAVE_BINARY_DIR "/screenshots");

// One picture: its name is also its file name, and width is the window width in pixels, with the
// height fixed at 720.
struct Shot
{
    const char* name;
    int width;
    bool dark;
    AppLocale locale;
    // Opens the drawer, or moves the keyboard focus to the second destination, first.
    bool drawerOpen = false;
    bool keyboardFocus = false;
};

// Both layouts in both brightnesses, and a long-worded, a right-to-left and a CJK language.
const Shot kShots[] = {
    {"home-compact-light", 420, false, AppLocale::en},
    {"home-compact-dark", 420, true, AppLocale::en},
    {"home-wide-light", 1000, false, AppLocale::en},
    {"home-wide-dark", 1000, true, AppLocale::en},
    {"home-wide-de", 1000, false, AppLocale::de},
    {"home-wide-ar", 1000, false, AppLocale::ar},
    {"home-compact-ar", 420, false, AppLocale::ar},
    {"home-wide-ja", 1000, true, AppLocale::ja},
    {"home-compact-ja", 420, false, AppLocale::ja},
    {"home-compact-ar-drawer", 420, false, AppLocale::ar, true},
    {"home-wide-focus", 1000, false, AppLocale::en, false, true},
};

// Pictures of the home page for people to look at, under Xvfb with the default renderer
// (the software one drops Material backgrounds).
TEST(UiScreenshots, HomePageInBothLayoutsThemesAndLanguages)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display for screenshots: " << test::X11Session::lastError().toStdString();
    QDir().mkpath(kShotsDir);
    QString output;
    const int code = session->runChild(QStringLiteral("UiScreenshots.DISABLED_Capture"), {}, &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    for (const Shot& shot : kShots)
        EXPECT_FALSE(QImage(kShotsDir + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png")).isNull())
            << shot.name;
}

TEST(UiScreenshots, DISABLED_Capture)
{
    // Clearing this variable lets Qt Quick use its default backend instead of one forced through
    // the environment.
    qunsetenv("QT_QUICK_BACKEND");
    for (const Shot& shot : kShots) {
        // Locale and theme are set before loadRoot, so the new window starts with both already in
        // effect.
        test::runTask(TranslationSettings::instance().applyLocale(shot.locale));
        ThemeController::instance().setThemeMode(shot.dark ? QStringLiteral("dark") : QStringLiteral("light"));
        auto root = test::loadRoot(shot.width, 720);
        ASSERT_TRUE(root.window);
        if (shot.drawerOpen) {
            ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("menuButton")));
        }
        // Two Tab presses move focus to the second destination, as the struct's field comment
        // requires.
        if (shot.keyboardFocus) {
            QTest::keyClick(root.window, Qt::Key_Tab);
            QTest::keyClick(root.window, Qt::Key_Tab);
        }
        // A fixed 600 ms wait lets transitions finish; unlike saveShot, nothing checks that the
        // window has stood still.
        QTest::qWait(600);
        const QImage image = root.window->grabWindow();
        ASSERT_TRUE(image.save(kShotsDir + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png")))
            << shot.name;
    }
    // The locale goes back to English so that anything run after this in the child sees the
    // default language.
    test::runTask(TranslationSettings::instance().applyLocale(AppLocale::en));
    test::checkLeaksWhileTheDriverIsLoaded();
}

} // namespace
} // namespace couchwave
