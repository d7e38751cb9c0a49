/*
 * Tests the autostart desktop entry against a temporary XDG config home, checking each written
 * file with desktop-file-validate and GLib's desktop parser and checking its Exec line by parsing
 * it back. The fixture points XDG_CONFIG_HOME at a fresh folder for each test and restores the old
 * value afterwards. Parameterised cases run awkward executable paths, and stale entries under a
 * former id or for another executable, through enabling, disabling and refresh. The last test
 * blocks the folder and the file so both directions must throw.
 */
#include "autostart_entry.h"
#include "support/case_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>

namespace couchwave {
namespace {

class AutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Set before any entry is built, so every entry path lands under the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_savedConfig); }

    // An entry that was never written reads as an empty string.
    QString readEntry(const AutostartEntry& entry) const
    {
        QFile file(entry.filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_config;
    // Where the executables of a case are made.
    QTemporaryDir m_programs;
    QByteArray m_savedConfig;
};

class Autostart : public AutostartTest, public ::testing::WithParamInterface<const char*>
{
};

// Empty means the validator exited 0 silently; warnings with exit 0 are returned as text, a
// nonzero exit gets a "failed: " prefix, and a tool that cannot start or exceeds 10 seconds gives
// the "did not run" text.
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

// What GLib-based sessions (GNOME's, XFCE's) make of the entry: nothing when GLib reads
// it as an application, else that it refuses it.
QString glibComplaint(const QString& path)
{
    // encodeName gives the path in the local file-system encoding that GLib expects.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
    if (!info)
        return QStringLiteral("GLib refuses the entry");
    // Drops the reference the constructor returned; only success or failure matters here.
    g_object_unref(info);
    return QString();
}

// Returns the rest of the first line that starts with "key=": "TryExec=/usr/bin/x" gives
// "/usr/bin/x" for "TryExec", but "Exec" does not match it. A missing key gives an empty string.
QString keyValue(const QString& entryText, const QString& key)
{
    for (const QString& line : entryText.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

QString execValue(const QString& entryText)
{
    return keyValue(entryText, QStringLiteral("Exec"));
}

// Creates the parent folders first. An ASSERT in a void helper returns only from the helper, and
// the failure is still recorded on the test.
void writeFile(const QString& path, const QByteArray& text)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// What versions before the reverse-DNS id wrote: the entry named after the executable, no TryExec.
QByteArray formerEntry(const QString& executable, const QByteArray& extra = {})
{
    // Unquoted values and no TryExec line, unlike the entries the current code writes.
    return "[Desktop Entry]\nType=Application\nName=Couchwave\nExec=\"" + executable.toUtf8()
        + "\" -startup\nTerminal=false\nX-GNOME-Autostart-enabled=true\n" + extra;
}

// The current file id; kFormerId is the id earlier entries used.
const QString kAppId = QStringLiteral("com.velkor.couchwave");
const QString kFormerId = QStringLiteral("couchwave");

TEST_P(Autostart, WritesAValidEntryReadsItBackAndRemovesIt)
{
    // The program exists, as GLib checks.
    const QString executable = m_programs.path() + QString::fromUtf8(GetParam());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(executable).absolutePath()));
    writeFile(executable, "#!/bin/sh\n");
    // Owner execute permission makes the shell stub an executable file.
    ASSERT_TRUE(QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const AutostartEntry entry(QStringLiteral("couchwave"), QStringLiteral("Couchwave"), executable);
    // The file is named by the first constructor argument plus ".desktop", under the autostart
    // folder.
    EXPECT_EQ(entry.filePath(), m_config.path() + QStringLiteral("/autostart/couchwave.desktop"));
    // Nothing is written yet, so the entry is off.
    EXPECT_FALSE(entry.isEnabled());

    entry.setEnabled(true);
    const QString text = readEntry(entry);
    EXPECT_EQ(validatorComplaints(entry.filePath()), QString()) << text.toStdString();
    EXPECT_EQ(glibComplaint(entry.filePath()), QString()) << text.toStdString();
    // A percent sign in the path goes through env (see the entry's writer).
    const QStringList launcher = executable.contains(QLatin1Char('%')) ? QStringList{QStringLiteral("env")} : QStringList{};
    // Parsing the Exec value back must give the exact path and flag, prefixed by env when the path
    // holds '%'.
    EXPECT_EQ(AutostartEntry::parseExecLine(execValue(text)),
              launcher + QStringList({executable, QStringLiteral("-startup")}));
    EXPECT_TRUE(execValue(text).endsWith(QLatin1String("\" -startup")));
    // TryExec holds the path itself (only the desktop's own escapes), not a command line.
    EXPECT_EQ(keyValue(text, QStringLiteral("TryExec")),
              QString(executable).replace(QStringLiteral("\\"), QStringLiteral("\\\\")));
    EXPECT_TRUE(entry.isEnabled());

    entry.setEnabled(true); // enabling again keeps one valid entry
    EXPECT_TRUE(entry.isEnabled());

    entry.setEnabled(false);
    EXPECT_FALSE(QFile::exists(entry.filePath()));
    EXPECT_FALSE(entry.isEnabled());
    entry.setEnabled(false); // nothing to remove is no failure
}

// The four paths are plain, with spaces, with quotes and an apostrophe, and with '$', backticks, a
// backslash and '%'. TextCaseName turns each into a test name.
INSTANTIATE_TEST_SUITE_P(Paths, Autostart,
                         ::testing::Values("/usr/bin/couchwave", "/opt/Couch Wave/bin/couchwave",
                                           "/home/me/it's \"here\"/couchwave",
                                           "/home/me/$HOME `x` back\\slash/100%/couchwave"),
                         test::TextCaseName());

TEST_F(Autostart, WritesTheQuotedExecutableAndStartupFlag)
{
    // Both expectations call execLine directly, without writing a file; in the second, '%' comes
    // out as "%%".
    EXPECT_EQ(AutostartEntry::execLine(QStringLiteral("/usr/bin/couchwave"), {QStringLiteral("-startup")}),
              QStringLiteral("\"/usr/bin/couchwave\" -startup"));
    // Quoting escapes " ` $ \ with a backslash; the value's own escaping then doubles it.
    EXPECT_EQ(AutostartEntry::execLine(QStringLiteral("/a \"b\"/$c\\d%"), {QStringLiteral("-startup")}),
              QStringLiteral("\"/a \\\\\"b\\\\\"/\\\\$c\\\\\\\\d%%\" -startup"));
}

// An entry counts as this one's registration only when it starts this executable and is not
// hidden.
TEST_F(Autostart, AnEntryForAnotherExecutableOrHiddenIsNotARegistration)
{
    const AutostartEntry moved(QStringLiteral("couchwave"), QStringLiteral("Couchwave"),
                               QStringLiteral("/old/place/couchwave"));
    moved.setEnabled(true);
    const AutostartEntry current(QStringLiteral("couchwave"), QStringLiteral("Couchwave"),
                                 QStringLiteral("/new/place/couchwave"));
    // The file exists but names /old/place, so the entry for /new/place is off until it rewrites
    // it.
    EXPECT_FALSE(current.isEnabled());
    current.setEnabled(true);
    EXPECT_TRUE(current.isEnabled());

    QFile file(current.filePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appending Hidden=true to an otherwise current entry switches it off.
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(current.isEnabled());
}

TEST_F(Autostart, ThisApplicationsEntryIsNamedByItsIdAndStartsItsAbsolutePath)
{
    // The file is named by the application id, and the executable is the running test binary.
    const AutostartEntry entry = AutostartEntry::forThisApplication();
    EXPECT_EQ(entry.filePath(), m_config.path() + QStringLiteral("/autostart/com.velkor.couchwave.desktop"));
    entry.setEnabled(true);
    const QString text = readEntry(entry);
    EXPECT_EQ(validatorComplaints(entry.filePath()), QString()) << text.toStdString();
    const QString executable = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(QFileInfo(executable).isAbsolute());
    EXPECT_EQ(AutostartEntry::parseExecLine(execValue(text)), (QStringList{executable, QStringLiteral("-startup")}));
    // The test binary's path has no backslash, so TryExec equals it unchanged.
    EXPECT_EQ(keyValue(text, QStringLiteral("TryExec")), executable);
    // The icon key holds the application id.
    EXPECT_EQ(keyValue(text, QStringLiteral("Icon")), kAppId);
}

// An entry left by an earlier version (its former name) or for another path of the program.
struct StaleEntryCase
{
    const char* name;
    QString fileId;
    QByteArray text;
    // Whether refresh is expected to report that it rewrote an entry.
    bool rewritten;
};

class StaleAutostart : public AutostartTest, public ::testing::WithParamInterface<StaleEntryCase>
{
};

TEST_P(StaleAutostart, AnActiveEntryIsPointedAtThisExecutableUnderTheId)
{
    const StaleEntryCase& c = GetParam();
    const QString stalePath = m_config.path() + QStringLiteral("/autostart/") + c.fileId + QStringLiteral(".desktop");
    writeFile(stalePath, c.text);
    const QString executable = QStringLiteral("/opt/Couchwave 2/bin/couchwave");
    // The fourth argument lists former ids whose files are also checked.
    const AutostartEntry entry(kAppId, QStringLiteral("Couchwave"), executable, {kFormerId});
    // A stale file under either name does not count as enabled.
    EXPECT_FALSE(entry.isEnabled());

    EXPECT_EQ(entry.refresh(), c.rewritten);
    if (!c.rewritten) {
        EXPECT_FALSE(entry.isEnabled());
        EXPECT_TRUE(QFile::exists(stalePath)); // the user's choice in the desktop's settings stays
        return;
    }
    EXPECT_TRUE(entry.isEnabled());
    // A stale file under the former id is removed once the current one is written; under the
    // current id it was rewritten in place.
    EXPECT_EQ(QFile::exists(stalePath), c.fileId == kAppId);
    const QString text = readEntry(entry);
    EXPECT_EQ(validatorComplaints(entry.filePath()), QString()) << text.toStdString();
    EXPECT_EQ(AutostartEntry::parseExecLine(execValue(text)), (QStringList{executable, QStringLiteral("-startup")}));
    EXPECT_EQ(keyValue(text, QStringLiteral("TryExec")), executable);
    EXPECT_FALSE(entry.refresh()); // once current, nothing more to do
}

// Hidden=true and the autostart-enabled key set to false are left alone, so refresh returns false
// for them.
INSTANTIATE_TEST_SUITE_P(Entries, StaleAutostart, ::testing::Values(
    StaleEntryCase{"FormerNameSamePath", kFormerId, formerEntry(QStringLiteral("/opt/Couchwave 2/bin/couchwave")), true},
    StaleEntryCase{"FormerNameOtherPath", kFormerId, formerEntry(QStringLiteral("/usr/bin/couchwave")), true},
    StaleEntryCase{"IdOtherPath", kAppId, formerEntry(QStringLiteral("/home/me/build/bin/couchwave")), true},
    StaleEntryCase{"IdWithoutTryExec", kAppId, formerEntry(QStringLiteral("/opt/Couchwave 2/bin/couchwave")), true},
    StaleEntryCase{"FormerNameHidden", kFormerId, formerEntry(QStringLiteral("/usr/bin/couchwave"), "Hidden=true\n"), false},
    StaleEntryCase{"IdSwitchedOff", kAppId,
                   formerEntry(QStringLiteral("/usr/bin/couchwave")).replace("enabled=true", "enabled=false"), false}),
    [](const ::testing::TestParamInfo<StaleEntryCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(Autostart, SwitchingOffRemovesAnEntryUnderAFormerNameToo)
{
    const QString former = m_config.path() + QStringLiteral("/autostart/couchwave.desktop");
    // Written under the former id while the entry uses the current id.
    writeFile(former, formerEntry(QStringLiteral("/usr/bin/couchwave")));
    const AutostartEntry entry(kAppId, QStringLiteral("Couchwave"), QStringLiteral("/usr/bin/couchwave"), {kFormerId});
    // Turning the entry off also removes the former-named file.
    entry.setEnabled(false);
    EXPECT_FALSE(QFile::exists(former));
    EXPECT_FALSE(QFile::exists(entry.filePath()));
}

TEST_F(Autostart, AFailedChangeIsAnError)
{
    // A file where the autostart folder belongs makes both writing and removing fail.
    QFile blocker(m_config.path() + QStringLiteral("/autostart"));
    // A plain file now sits where the autostart folder should be, so the folder cannot be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const AutostartEntry entry(QStringLiteral("couchwave"), QStringLiteral("Couchwave"),
                               QStringLiteral("/usr/bin/couchwave"));
    EXPECT_THROW(entry.setEnabled(true), AutostartError);
    // The failed write leaves the entry off.
    EXPECT_FALSE(entry.isEnabled());

    // A folder where the entry belongs cannot be removed as a file, even by root.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    // With the blocker gone, a folder occupies the entry's own file name.
    ASSERT_TRUE(QDir().mkpath(entry.filePath() + QStringLiteral("/inside")));
    EXPECT_THROW(entry.setEnabled(false), AutostartError);
    // Enabling throws too, since the entry file cannot be written over a folder.
    EXPECT_THROW(entry.setEnabled(true), AutostartError);
}

} // namespace
} // namespace couchwave
