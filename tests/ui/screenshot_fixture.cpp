#include "ui/screenshot_fixture.h"

#include "support/x11_session.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave::test {

namespace {

const QString kShotsDir = QStringLiteral(COUCHWAVE_BINARY_DIR "/screenshots");

} // namespace

QString shotPath(const QString& name)
{
    return kShotsDir + QLatin1Char('/') + name + QStringLiteral(".png");
}

QStringList shotNames(const QStringList& screens, const QStringList& variants)
{
    QStringList names;
    for (const QString& screen : screens)
        for (const QString& variant : variants)
            names.append(screen + QLatin1Char('-') + variant);
    return names;
}

void saveShot(QQuickWindow* window, const QString& name, int settleMs)
{
    QTest::qWait(settleMs);
    ASSERT_TRUE(window->grabWindow().save(shotPath(name))) << name.toStdString();
}

void expectShotsFromChild(const QString& captureTest, const QStringList& names)
{
    auto session = X11Session::start();
    if (!session)
        GTEST_SKIP() << "No X display for screenshots: " << X11Session::lastError().toStdString();
    QDir().mkpath(kShotsDir);
    QString output;
    const int code = session->runChild(captureTest, {}, &output);
    ASSERT_EQ(code, 0) << output.toStdString();
    for (const QString& name : names)
        EXPECT_FALSE(QImage(shotPath(name)).isNull()) << name.toStdString();
}

} // namespace couchwave::test
