#include "file_opener.h"

#include "support/x11_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Runs in a child with Qt on X11 and no desktop environment, where QDesktopServices hands
// a file to xdg-open from PATH.
TEST(OpenFileOnX11, DISABLED_Child)
{
    EXPECT_FALSE(openLocalFile(qEnvironmentVariable("COUCHWAVE_MISSING_PATH")));
    EXPECT_FALSE(openLocalFile(QString()));
    EXPECT_TRUE(openLocalFile(qEnvironmentVariable("COUCHWAVE_EXISTING_PATH")));
}

TEST(OpenFile, LaunchesExactlyOneFileUrlAndNothingForAMissingPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString log = dir.filePath(QStringLiteral("launched.log"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.toUtf8()
                 + "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString movie = dir.filePath(QStringLiteral("It's a \"movie\" #1.mkv"));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto session = test::X11Session::start(false);
    ASSERT_TRUE(session) << test::X11Session::lastError().toStdString();
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("COUCHWAVE_EXISTING_PATH"), movie);
    env.insert(QStringLiteral("COUCHWAVE_MISSING_PATH"), dir.filePath(QStringLiteral("gone.mkv")));
    QString output;
    EXPECT_EQ(session->runChild(QStringLiteral("OpenFileOnX11.DISABLED_Child"), env, &output), 0)
        << output.toStdString();

    // The launcher runs detached; its record may land a moment after the child ends.
    QStringList launched;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile record(log);
            if (record.open(QIODevice::ReadOnly))
                launched = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return !launched.isEmpty();
        },
        5'000));
    QTest::qWait(200); // a second, wrong launch would show up in this time
    QFile record(log);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    launched = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(launched.size(), 1) << launched.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QUrl(launched.first()), QUrl::fromLocalFile(movie));
    EXPECT_EQ(QUrl(launched.first()).toLocalFile(), movie);
}

} // namespace
} // namespace couchwave
