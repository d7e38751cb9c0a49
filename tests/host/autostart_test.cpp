#include "autostart_entry.h"
#include "support/case_name.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

class Autostart : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_savedConfig); }

    QString readEntry(const AutostartEntry& entry) const
    {
        QFile file(entry.filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_config;
    QByteArray m_savedConfig;
};

QString validatorComplaints(const QString& path)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(10'000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validate.readAll()).trimmed();
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return QStringLiteral("failed: ") + output;
    return output;
}

QString execValue(const QString& entryText)
{
    for (const QString& line : entryText.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    return {};
}

TEST_P(Autostart, WritesAValidEntryReadsItBackAndRemovesIt)
{
    const QString executable = QString::fromUtf8(GetParam());
    const AutostartEntry entry(QStringLiteral("couchwave"), QStringLiteral("Couchwave"), executable);
    EXPECT_EQ(entry.filePath(), m_config.path() + QStringLiteral("/autostart/couchwave.desktop"));
    EXPECT_FALSE(entry.isEnabled());

    entry.setEnabled(true);
    const QString text = readEntry(entry);
    EXPECT_EQ(validatorComplaints(entry.filePath()), QString()) << text.toStdString();
    EXPECT_EQ(AutostartEntry::parseExecLine(execValue(text)),
              (QStringList{executable, QStringLiteral("-startup")}));
    EXPECT_TRUE(execValue(text).endsWith(QLatin1String("\" -startup")));
    EXPECT_TRUE(entry.isEnabled());

    entry.setEnabled(true); // enabling again keeps one valid entry
    EXPECT_TRUE(entry.isEnabled());

    entry.setEnabled(false);
    EXPECT_FALSE(QFile::exists(entry.filePath()));
    EXPECT_FALSE(entry.isEnabled());
    entry.setEnabled(false); // nothing to remove is no failure
}

INSTANTIATE_TEST_SUITE_P(Paths, Autostart,
                         ::testing::Values("/usr/bin/couchwave", "/opt/Couch Wave/bin/couchwave",
                                           "/home/me/it's \"here\"/couchwave",
                                           "/home/me/$HOME `x` back\\slash/100%/couchwave"),
                         test::TextCaseName());

TEST_F(Autostart, WritesTheQuotedExecutableAndStartupFlag)
{
    EXPECT_EQ(AutostartEntry::execLine(QStringLiteral("/usr/bin/couchwave"), {QStringLiteral("-startup")}),
              QStringLiteral("\"/usr/bin/couchwave\" -startup"));
    // Quoting escapes " ` $ \ with a backslash; the value's own escaping then doubles it.
    EXPECT_EQ(AutostartEntry::execLine(QStringLiteral("/a \"b\"/$c\\d%"), {QStringLiteral("-startup")}),
              QStringLiteral("\"/a \\\\\"b\\\\\"/\\\\$c\\\\\\\\d%%\" -startup"));
}

TEST_F(Autostart, AnEntryForAnotherExecutableOrHiddenIsNotARegistration)
{
    const AutostartEntry moved(QStringLiteral("couchwave"), QStringLiteral("Couchwave"),
                               QStringLiteral("/old/place/couchwave"));
    moved.setEnabled(true);
    const AutostartEntry current(QStringLiteral("couchwave"), QStringLiteral("Couchwave"),
                                 QStringLiteral("/new/place/couchwave"));
    EXPECT_FALSE(current.isEnabled());
    current.setEnabled(true);
    EXPECT_TRUE(current.isEnabled());

    QFile file(current.filePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(current.isEnabled());
}

TEST_F(Autostart, AFailedChangeIsAnError)
{
    // A file where the autostart folder belongs makes both writing and removing fail.
    QFile blocker(m_config.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const AutostartEntry entry(QStringLiteral("couchwave"), QStringLiteral("Couchwave"),
                               QStringLiteral("/usr/bin/couchwave"));
    EXPECT_THROW(entry.setEnabled(true), AutostartError);
    EXPECT_FALSE(entry.isEnabled());

    // A folder where the entry belongs cannot be removed as a file, even by root.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    ASSERT_TRUE(QDir().mkpath(entry.filePath() + QStringLiteral("/inside")));
    EXPECT_THROW(entry.setEnabled(false), AutostartError);
    EXPECT_THROW(entry.setEnabled(true), AutostartError);
}

} // namespace
} // namespace couchwave
