/*
 * Tests command-line handling twice. First, parseCommandLine is checked on its own: it gets an
 * argv-like list and returns an action plus the text to print. Then the built program is started
 * as a child process with a bare environment. A parameter table drives each suite. The program run
 * checks the exit code, what lands on stdout and stderr, and that the temporary home and runtime
 * folders stay empty, showing the program answered before starting anything.
 */
#include "command_line.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using Action = CommandLineRequest::Action;

// The name becomes the gtest case name. The arguments follow the program path, and every string in
// inText must appear in the request's text.
struct ParseCase
{
    const char* name;
    QStringList arguments;
    Action action;
    QStringList inText;
};

class CommandLine : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(CommandLine, DecidesBeforeAnythingStarts)
{
    const ParseCase& c = GetParam();
    // A program path is put first, as in a real argv, so the listed arguments are parsed as
    // options.
    const CommandLineRequest request = parseCommandLine(QStringList{QStringLiteral("/usr/bin/couchwave")} + c.arguments);
    EXPECT_EQ(request.action, c.action) << request.text.toStdString();
    for (const QString& part : c.inText)
        EXPECT_TRUE(request.text.contains(part)) << part.toStdString() << " not in:\n" << request.text.toStdString();
    // A Run request carries no text, so a normal start prints nothing.
    if (c.action == Action::Run) {
        EXPECT_TRUE(request.text.isEmpty());
    }
}

// Fragments every help text must hold: the usage line, both startup spellings, both verbose
// spellings, help, version, and the passed-through -platform option.
const QStringList kHelpParts{QStringLiteral("Usage: couchwave [options]"), QStringLiteral("-startup, /startup"),
                             QStringLiteral("-v, --verbose"), QStringLiteral("-h, --help"), QStringLiteral("--version"),
                             QStringLiteral("-platform")};

// Startup is accepted with a dash, a slash or no prefix. Qt's own options are accepted with their
// values, e.g. -platform offscreen or -display :5. Help wins over earlier known options, but an
// unknown option before --help fails first. A bare -platform with no value fails and names the
// option.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::Values(
    ParseCase{"None", {}, Action::Run, {}},
    ParseCase{"Startup", {QStringLiteral("-startup")}, Action::Run, {}},
    ParseCase{"WindowsStartup", {QStringLiteral("/startup")}, Action::Run, {}},
    ParseCase{"StartupWithoutPrefix", {QStringLiteral("startup")}, Action::Run, {}},
    ParseCase{"Verbose", {QStringLiteral("-v"), QStringLiteral("--verbose"), QStringLiteral("-startup")}, Action::Run, {}},
    ParseCase{"QtOptions", {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                            QStringLiteral("Fusion"), QStringLiteral("-qmljsdebugger=port:3768,block"),
                            QStringLiteral("-display"), QStringLiteral(":5"), QStringLiteral("--reverse"),
                            QStringLiteral("-session"), QStringLiteral("10a_1"), QStringLiteral("-startup")},
              Action::Run, {}},
    ParseCase{"Help", {QStringLiteral("--help")}, Action::ShowHelp, kHelpParts},
    ParseCase{"ShortHelp", {QStringLiteral("-h")}, Action::ShowHelp, kHelpParts},
    ParseCase{"HelpAmongOthers", {QStringLiteral("-startup"), QStringLiteral("-help")}, Action::ShowHelp, kHelpParts},
    ParseCase{"Version", {QStringLiteral("--version")}, Action::ShowVersion, {QStringLiteral("Couchwave " COUCHWAVE_VERSION "\n")}},
    ParseCase{"UnknownLong", {QStringLiteral("--bogus")}, Action::Fail,
              {QStringLiteral("couchwave: unknown option '--bogus'"), QStringLiteral("Try 'couchwave --help'")}},
    ParseCase{"OlderVerboseSpellings", {QStringLiteral("-V"), QStringLiteral("-verbose"), QStringLiteral("-startup")},
              Action::Run, {}},
    ParseCase{"UnknownShort", {QStringLiteral("-startup"), QStringLiteral("-x")}, Action::Fail,
              {QStringLiteral("unknown option '-x'")}},
    ParseCase{"UnknownWithValue", {QStringLiteral("--port=41286")}, Action::Fail, {QStringLiteral("'--port=41286'")}},
    ParseCase{"UnknownBeforeHelp", {QStringLiteral("--bogus"), QStringLiteral("--help")}, Action::Fail,
              {QStringLiteral("'--bogus'")}},
    ParseCase{"MissingValue", {QStringLiteral("-platform")}, Action::Fail, {QStringLiteral("couchwave: "),
              QStringLiteral("platform")}}),
    [](const ::testing::TestParamInfo<ParseCase>& testCase) { return std::string(testCase.param.name); });

// The real program, started as a user would with a fresh home and no display, bus or server:
// it must answer and end without writing a file or starting anything.
struct RunCase
{
    const char* name;
    QStringList arguments;
    // 0 for help and version, 1 for an unknown option.
    int exitCode;
    // An empty fragment matches any output, since contains() of an empty string is true.
    QString inOutput;
    QString inErrors;
};

class CommandLineProgram : public ::testing::TestWithParam<RunCase>
{
};

// Collects every entry under the folder at any depth, hidden and system ones included. An empty
// list means the program wrote nothing there.
QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST_P(CommandLineProgram, AnswersAndEndsWithoutTouchingAnything)
{
    const RunCase& c = GetParam();
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    // The environment starts empty. Only PATH is copied, HOME and XDG_RUNTIME_DIR point at the
    // temporary folders, and no DISPLAY is set.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Were any of these reached, the program would fail or leave something behind.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + runtime.path() + QStringLiteral("/no-bus"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave"), c.arguments);
    // Waits at most 60 seconds, so a program that hangs fails the test instead of blocking it.
    ASSERT_TRUE(program.waitForFinished(60'000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains(c.inOutput)) << output.toStdString();
    EXPECT_TRUE(errors.contains(c.inErrors)) << errors.toStdString();
    // With no error expected, stderr must be wholly empty. With one expected, stdout must be
    // empty, so a message never goes to both streams.
    if (c.inErrors.isEmpty())
        EXPECT_EQ(errors, QString());
    else
        EXPECT_EQ(output, QString());
    // Start-up logs its first line before it opens the store: it never began.
    EXPECT_FALSE((output + errors).contains(QStringLiteral("Starting Couchwave")));
    // Both temporary folders must still be empty: no settings, store or socket was created.
    EXPECT_EQ(entriesBelow(home.path()), QStringList());
    EXPECT_EQ(entriesBelow(runtime.path()), QStringList());
}

// VersionWithQtOptions passes -platform xcb with no DISPLAY and must still print the version and
// exit 0. Unknown must exit 1 with the two-line message on stderr.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineProgram, ::testing::Values(
    RunCase{"Help", {QStringLiteral("--help")}, 0, QStringLiteral("-startup, /startup"), {}},
    RunCase{"ShortHelp", {QStringLiteral("-h")}, 0, QStringLiteral("--version"), {}},
    RunCase{"Version", {QStringLiteral("--version")}, 0, QStringLiteral("Couchwave " COUCHWAVE_VERSION "\n"), {}},
    RunCase{"VersionWithQtOptions", {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-style=Fusion"),
                                      QStringLiteral("--version")},
            0, QStringLiteral("Couchwave " COUCHWAVE_VERSION "\n"), {}},
    RunCase{"Unknown", {QStringLiteral("-startup"), QStringLiteral("--bogus")}, 1, {},
            QStringLiteral("couchwave: unknown option '--bogus'\nTry 'couchwave --help' for the options.\n")}),
    [](const ::testing::TestParamInfo<RunCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace couchwave
