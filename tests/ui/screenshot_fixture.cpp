/*
 * Saves window pictures as PNG files under the build's screenshots folder and checks them after a
 * child process has written them. expectShotsFromChild starts the disabled capture test on a fresh
 * X display, and that test calls saveShot once per picture. The parent then reads the files back
 * from disk. It checks that each named file loads, that each "light" picture is lighter on average
 * than its "dark" twin, and that each listed pair differs in enough pixels.
 */
#include "ui/screenshot_fixture.h"

#include "support/x11_session.h"
#include "ui/ui_fixture.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave::test {

namespace {

// COUCHWAVE_BINARY_DIR is pasted in as a string literal, so the child's saves and the parent's
// checks both resolve to this one folder.
const QString kShotsDir = QStringLiteral(COUCHWAVE_BINARY_DIR "/screenshots");
// Fewer differing pixels than this count as the same picture (a caret, a rounding).
constexpr int kMinDifferentPixels = 200;
// How much lighter, on a scale of 0 to 1, the light picture must be on the whole.
constexpr double kMinLightnessGap = 0.15;

QImage loadShot(const QString& name)
{
    // Converting to RGB32 lets the pixel loops below read every scanline as QRgb words, whatever
    // format the PNG was saved in; a file that fails to load stays a null image.
    return QImage(shotPath(name)).convertToFormat(QImage::Format_RGB32);
}

// Averages qGray over every pixel, scaled to 0..1: a picture that is half white and half black
// gives 0.5.
double meanLightness(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(line[x]) / 255.0;
    }
    return sum / (double(image.width()) * image.height());
}

} // namespace

QString shotPath(const QString& name)
{
    // For example, "home-wide-light" becomes "<build dir>/screenshots/home-wide-light.png".
    return kShotsDir + QLatin1Char('/') + name + QStringLiteral(".png");
}

QStringList shotNames(const QStringList& screens, const QStringList& variants)
{
    // The order is screen-major: screens {"home","about"} with variants {"light","dark"} give
    // home-light, home-dark, about-light, about-dark.
    QStringList names;
    for (const QString& screen : screens)
        for (const QString& variant : variants)
            names.append(screen + QLatin1Char('-') + variant);
    return names;
}

void saveShot(QQuickWindow* window, const QString& name)
{
    // A window that never settles is only reported and is still saved; a failed save stops this
    // helper.
    EXPECT_TRUE(waitUntilStill(window)) << name.toStdString() << " never stood still";
    ASSERT_TRUE(window->grabWindow().save(shotPath(name))) << name.toStdString();
}

void expectShotsFromChild(
    const QString& captureTest, const QStringList& names, const QList<std::pair<QString, QString>>& different)
{
    auto session = X11Session::start();
    // Without a display, the calling test is skipped rather than failed.
    if (!session)
        GTEST_SKIP() << "No X display for screenshots: " << X11Session::lastError().toStdString();
    // The folder is made before the child runs, so its saves do not fail on a missing directory.
    QDir().mkpath(kShotsDir);
    QString output;
    const int code = session->runChild(captureTest, {}, &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    for (const QString& name : names) {
        EXPECT_FALSE(QImage(shotPath(name)).isNull()) << name.toStdString();
        if (!name.contains(QLatin1String("light")))
            continue;
        // Every "light" is replaced, so "home-light" pairs with "home-dark"; a light picture with
        // no named dark twin is only checked for existence.
        const QString dark = QString(name).replace(QLatin1String("light"), QLatin1String("dark"));
        if (names.contains(dark))
            expectLighter(name, dark);
    }
    for (const auto& [a, b] : different)
        expectShotsDiffer(a, b);
}

void expectShotsDiffer(const QString& a, const QString& b)
{
    const QImage first = loadShot(a);
    const QImage second = loadShot(b);
    // Both pictures must load and have the same size before the walk, because the loop uses the
    // first picture's bounds for both.
    ASSERT_FALSE(first.isNull() || second.isNull()) << a.toStdString() << ", " << b.toStdString();
    ASSERT_EQ(first.size(), second.size()) << a.toStdString() << ", " << b.toStdString();
    int differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* one = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* other = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x)
            differing += one[x] != other[x];
    }
    // A true comparison counts as 1, so 199 differing pixels still fails this check.
    EXPECT_GE(differing, kMinDifferentPixels) << a.toStdString() << " and " << b.toStdString() << " look the same";
}

void expectLighter(const QString& light, const QString& dark)
{
    const QImage lighter = loadShot(light);
    const QImage darker = loadShot(dark);
    ASSERT_FALSE(lighter.isNull() || darker.isNull()) << light.toStdString() << ", " << dark.toStdString();
    // The gap must exceed 0.15: means of 0.62 and 0.40 pass, while 0.50 and 0.40 fail.
    EXPECT_GT(meanLightness(lighter) - meanLightness(darker), kMinLightnessGap)
        << light.toStdString() << " (" << meanLightness(lighter) << ") is not lighter than " << dark.toStdString()
        << " (" << meanLightness(darker) << ")";
}

} // namespace couchwave::test
