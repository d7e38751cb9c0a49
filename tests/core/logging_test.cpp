/*
 * Tests the logging helpers: the console line that formatLogRecord builds, the escaping and
 * cutting done by loggedText, the verbose switch, the per-category filtering done by setLogLevel,
 * and the rule that tells own category names from others. setLogLevel changes process-wide
 * category state, so each LogLevel test sets the level it checks.
 */
#include "core/logging.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// One category named like an own logger and one dotted under "qt.", the two kinds that setLogLevel
// treats differently.
Q_LOGGING_CATEGORY(lcLoggingTest, "LoggingTest")
Q_LOGGING_CATEGORY(lcQtInternal, "qt.couchwave.test")

std::chrono::system_clock::time_point localTime(int hour, int minute, int second, int ms, int micros)
{
    // Built in local time, so the printed clock time matches the expected text in any time zone.
    const qint64 epochMs = QDateTime(QDate(2026, 3, 1), QTime(hour, minute, second, ms), Qt::LocalTime)
                               .toMSecsSinceEpoch();
    // Adds microseconds beyond the millisecond: 123 ms and 45 µs print as .123045.
    return std::chrono::system_clock::time_point(std::chrono::microseconds(epochMs * 1000 + micros));
}

struct LineCase
{
    QtMsgType type;
    int micros;
    const char* expected;
};

TEST(LogLine, HasTheConsoleFormat)
{
    // Levels map to INFO, WARNING, FINE and SEVERE, bracketed and padded to nine characters; six
    // fraction digits appear only when the extra microseconds are nonzero.
    const LineCase cases[] = {
        {QtInfoMsg, 0, "2026-03-01 09:05:07.123    [INFO] [Init] Started"},
        {QtWarningMsg, 0, "2026-03-01 09:05:07.123 [WARNING] [Init] Started"},
        {QtDebugMsg, 0, "2026-03-01 09:05:07.123    [FINE] [Init] Started"},
        {QtCriticalMsg, 0, "2026-03-01 09:05:07.123  [SEVERE] [Init] Started"},
        {QtInfoMsg, 45, "2026-03-01 09:05:07.123045    [INFO] [Init] Started"},
        {QtInfoMsg, 999, "2026-03-01 09:05:07.123999    [INFO] [Init] Started"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(formatLogRecord(localTime(9, 5, 7, 123, c.micros), c.type, u"Init", u"Started"),
            QString::fromLatin1(c.expected));
    // Newlines in the message pass through unchanged here, because escaping belongs to loggedText.
    EXPECT_EQ(formatLogRecord(localTime(23, 59, 0, 5, 0), QtInfoMsg, u"Server", u"a\nb"),
        QStringLiteral("2026-03-01 23:59:00.005    [INFO] [Server] a\nb"));
}

// The rule itself: escapes that read as what they stand for, a cut that says so, and a
// text made fit that stays as it is.
TEST(LoggedText, EscapesControlsAndCutsWithAnEllipsis)
{
    EXPECT_EQ(loggedText(u"a\nb\r\tc\x1b[0m"), QStringLiteral("a\\nb\\r\\tc\\x1b[0m"));
    // The explicit length keeps the NUL inside the view.
    EXPECT_EQ(loggedText(QStringView(u"a\u0000b", 3)), QStringLiteral("a\\x00b"));
    EXPECT_EQ(loggedText(u"x\u2028y"), QStringLiteral("x\\u2028y"));
    EXPECT_EQ(loggedText(u"Wohnzimmer \U0001F4FA"), QStringLiteral("Wohnzimmer \U0001F4FA"));
    EXPECT_EQ(loggedText(u"abcdef", 6), QStringLiteral("abcdef"));
    // With a limit of 6, a 7-character text keeps 5 characters plus the ellipsis, so the result is
    // exactly the limit.
    EXPECT_EQ(loggedText(u"abcdefg", 6), QStringLiteral("abcde\u2026"));
    // Neither an escape nor a surrogate pair is cut in two.
    EXPECT_EQ(loggedText(u"abcd\n", 5), QStringLiteral("abcd\u2026"));
    // The emoji takes two UTF-16 units, so abc plus the emoji fills all 5 with no room for the
    // ellipsis, and both halves are dropped together.
    EXPECT_EQ(loggedText(u"abc\U0001F4FAz", 5), QStringLiteral("abc\u2026"));
    // Each ESC escapes to four characters, so 1000 of them must be cut; the result ends on a whole
    // escape, and running it through again changes nothing.
    const QString fit = loggedText(QString(1000, QLatin1Char('\x1b')));
    EXPECT_LE(fit.size(), kLoggedTextLength);
    EXPECT_TRUE(fit.endsWith(QStringLiteral("\\x1b\u2026")));
    EXPECT_EQ(loggedText(fit), fit);
}

TEST(LogLevel, VerboseNeedsAWholeArgument)
{
    EXPECT_TRUE(isVerboseRequested({QStringLiteral("--verbose")}));
    EXPECT_TRUE(isVerboseRequested({QStringLiteral("-startup"), QStringLiteral("-v")}));
    // Only the whole arguments --verbose and -v count; the single-dash long form, a capital V and
    // a value suffix do not.
    EXPECT_FALSE(isVerboseRequested({QStringLiteral("-verbose")}));
    EXPECT_FALSE(isVerboseRequested({QStringLiteral("-V")}));
    EXPECT_FALSE(isVerboseRequested({QStringLiteral("--verbose=1")}));
    EXPECT_FALSE(isVerboseRequested({}));
}

TEST(LogLevel, VerboseShowsOurDetailLinesOnly)
{
    setLogLevel(false);
    EXPECT_FALSE(lcLoggingTest().isDebugEnabled());
    EXPECT_TRUE(lcLoggingTest().isInfoEnabled());
    EXPECT_FALSE(lcInit().isDebugEnabled());
    EXPECT_FALSE(lcQtInternal().isDebugEnabled());
    EXPECT_TRUE(lcQtInternal().isWarningEnabled());

    setLogLevel(true);
    EXPECT_TRUE(lcLoggingTest().isDebugEnabled());
    EXPECT_TRUE(lcInit().isDebugEnabled());
    // Verbose turns on debug for own categories only, while qt. categories stay off for debug.
    EXPECT_FALSE(lcQtInternal().isDebugEnabled());

    // A category made after the level was set follows it too.
    static QLoggingCategory late("LoggingTestLate");
    EXPECT_TRUE(late.isDebugEnabled());
}

TEST(LogLevel, OwnLoggersAreUpperCamelCase)
{
    EXPECT_TRUE(isOwnLogger(QLatin1StringView("NearbyDevices")));
    // "default" counts too, alongside upper-camel-case names, and a dot rules out even a
    // capitalised name.
    EXPECT_TRUE(isOwnLogger(QLatin1StringView("default")));
    EXPECT_FALSE(isOwnLogger(QLatin1StringView("qt.network.ssl")));
    EXPECT_FALSE(isOwnLogger(QLatin1StringView("js")));
    EXPECT_FALSE(isOwnLogger(QLatin1StringView("Qt.Dotted")));
}

} // namespace
} // namespace couchwave
