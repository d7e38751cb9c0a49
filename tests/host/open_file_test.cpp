#include "file_opener.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using test::runTask;

// The opener gets one argument, the file URL of the file (never the path for a shell to
// read), and nothing at all for a path that names no file.
TEST(OpenFile, LaunchesExactlyOneFileUrlAndNothingForAMissingPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("launched.log"));
    const QString standIn = dir.filePath(QStringLiteral("xdg-open"));
    QFile opener(standIn);
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.toUtf8() + "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString movie = dir.filePath(QStringLiteral("It's a \"movie\" #1 $(touch x).mkv"));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // No session bus: no portal to ask, so the stand-in is run.
    const DesktopOpener desktop(QDBusConnection(QStringLiteral("none")), standIn);
    EXPECT_FALSE(runTask(openLocalFile(desktop, dir.filePath(QStringLiteral("gone.mkv")))));
    EXPECT_FALSE(runTask(openLocalFile(desktop, QString())));
    EXPECT_TRUE(runTask(openLocalFile(desktop, movie)));

    QFile record(log);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QStringList launched = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(launched.size(), 1) << launched.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QUrl(launched.first()), QUrl::fromLocalFile(movie));
    EXPECT_EQ(QUrl(launched.first()).toLocalFile(), movie);
    EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
}

} // namespace
} // namespace couchwave
