#include "ui_fixture.h"

#include "support/x11_session.h"
#include "ui/theme.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

const QString kShotsDir = QStringLiteral(COUCHWAVE_BINARY_DIR "/screenshots");

// Pictures of the home page for people to look at, in both layouts and both brightnesses,
// under Xvfb with the default renderer (the software one drops Material backgrounds).
TEST(UiScreenshots, HomePageInBothLayoutsLightAndDark)
{
    auto session = test::X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display for screenshots: " << test::X11Session::lastError().toStdString();
    QDir().mkpath(kShotsDir);
    QString output;
    const int code = session->runChild(QStringLiteral("UiScreenshots.DISABLED_Capture"), {}, &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    for (const char* name : {"home-compact-light", "home-compact-dark", "home-wide-light", "home-wide-dark"})
        EXPECT_FALSE(QImage(kShotsDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")).isNull()) << name;
}

TEST(UiScreenshots, DISABLED_Capture)
{
    qunsetenv("QT_QUICK_BACKEND");
    for (const bool dark : {false, true}) {
        ThemeController::instance().setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        for (const int width : {420, 1000}) {
            auto root = test::loadRoot(width, 720);
            ASSERT_TRUE(root.window);
            QTest::qWait(600);
            const QImage shot = root.window->grabWindow();
            const QString name = QStringLiteral("home-%1-%2.png")
                                     .arg(width < 700 ? QStringLiteral("compact") : QStringLiteral("wide"),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_TRUE(shot.save(kShotsDir + QLatin1Char('/') + name)) << name.toStdString();
        }
    }
}

} // namespace
} // namespace couchwave
