#include "ui/screenshot_fixture.h"
#include "ui/ui_fixture.h"

#include "i18n/translation_settings.h"
#include "support/run_task.h"
#include "ui/controls/theme.h"

#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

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

// Pictures of the home page for people to look at.
TEST(UiScreenshots, HomePageInBothLayoutsThemesAndLanguages)
{
    QStringList names;
    for (const Shot& shot : kShots)
        names.append(QLatin1String(shot.name));
    // Each variant shows what it is there for: the other language, the mirrored layout, the
    // open drawer, the focus mark.
    test::expectShotsFromChild(QStringLiteral("UiScreenshots.DISABLED_Capture"), names,
        {{QStringLiteral("home-wide-light"), QStringLiteral("home-wide-de")},
            {QStringLiteral("home-wide-light"), QStringLiteral("home-wide-ar")},
            {QStringLiteral("home-compact-ar"), QStringLiteral("home-compact-ar-drawer")},
            {QStringLiteral("home-wide-light"), QStringLiteral("home-wide-focus")}});
}

TEST(UiScreenshots, DISABLED_Capture)
{
    test::UiObjects ui;
    qunsetenv("QT_QUICK_BACKEND");
    for (const Shot& shot : kShots) {
        test::runTask(ui.texts.applyLocale(shot.locale));
        ui.theme.setThemeMode(shot.dark ? QStringLiteral("dark") : QStringLiteral("light"));
        auto root = test::loadRoot(ui, shot.width, 720);
        ASSERT_TRUE(root.window);
        if (shot.drawerOpen) {
            ASSERT_TRUE(test::clickItem(root.window, QStringLiteral("menuButton")));
        }
        if (shot.keyboardFocus) {
            QTest::keyClick(root.window, Qt::Key_Tab);
            QTest::keyClick(root.window, Qt::Key_Tab);
        }
        test::saveShot(root.window, QLatin1String(shot.name));
    }
    test::runTask(ui.texts.applyLocale(AppLocale::en));
}

} // namespace
} // namespace couchwave
