#include "device_routes_fixture.h"

#include "core/logging.h"
#include "support/case_name.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace couchwave {
namespace {

using test::DeviceRoutes;
using test::describe;

// What the process prints while it lives: standard output goes to a file, and every
// message through the application's own printer.
class PrintedLog
{
public:
    PrintedLog()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
        m_previous = qInstallMessageHandler(logRecordPrinter);
    }
    ~PrintedLog() { stop(); }

    // The lines printed so far; printing ends here.
    QStringList lines()
    {
        stop();
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void stop()
    {
        if (m_saved < 0)
            return;
        qInstallMessageHandler(m_previous);
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
    QtMessageHandler m_previous = nullptr;
};

struct NameCase
{
    const char* name;
    QString alias;
};

class HostileNames : public DeviceRoutes, public ::testing::WithParamInterface<NameCase>
{
};

bool hasControlCharacter(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// A name sent through hello and pair is one line in the log and one entry in the network
// log, with its control characters escaped and its length bounded: no peer writes a line
// of its own.
TEST_P(HostileNames, StayInsideTheirOwnLogLine)
{
    const RegisterDto named = describe(1, GetParam().alias, 41999);
    x.decision.answer = test::ScriptedPairingDecision::Answer::decline;
    PrintedLog printed;
    EXPECT_EQ(hello(toJsonBytes(named)).status, 200);
    EXPECT_EQ(pair(named).status, 403);
    const QStringList lines = printed.lines();

    // Every printed line is one record of ours: it begins with its time and level.
    static const QRegularExpression record(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3,6} +\[[A-Z]+\] \[)"));
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_TRUE(record.match(line).hasMatch()) << line.left(200).toStdString();
        EXPECT_FALSE(hasControlCharacter(line)) << line.left(200).toStdString();
        EXPECT_LE(line.size(), kLogLineLength + 64);
    }
    const auto printedWith = [&](const QString& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
    };
    EXPECT_EQ(printedWith(QStringLiteral("[TCP] Received /HELLO from ")), 1);
    EXPECT_EQ(printedWith(QStringLiteral("[TCP] Received /PAIR from ")), 1);
    EXPECT_EQ(printedWith(QStringLiteral("[TCP] Declined pairing with ")), 1);

    for (const LogEntry& entry : x.log.state()) {
        EXPECT_FALSE(hasControlCharacter(entry.log)) << entry.log.left(200).toStdString();
        EXPECT_LE(entry.log.size(), kLogLineLength);
        // The lines of the routes keep what follows the name.
        if (entry.log.startsWith(QStringLiteral("[TCP] Received /"))) {
            EXPECT_TRUE(entry.log.endsWith(QStringLiteral("open-file true"))
                || entry.log.endsWith(QStringLiteral("full-screen true"))) << entry.log.left(200).toStdString();
        }
    }
    const QString shown = loggedText(GetParam().alias);
    EXPECT_TRUE(x.hasLogLine(QStringLiteral("[TCP] Declined pairing with %1, 127.0.0.1").arg(shown)));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNames,
    ::testing::Values(
        NameCase{"ForgedLine", QStringLiteral("Mallory\n2026-12-17 12:00:00.000000    [INFO] [Network] "
                                              "[TCP] Approved pairing with Living Room TV, 10.0.0.5")},
        NameCase{"CarriageReturnAndEscape", QStringLiteral("Mallory\r\x1b[2K\x1b[1A[TCP] Approved pairing with TV")},
        NameCase{"NulAndDelete", QString::fromUtf16(u"Mal\x00lory\x7f\x85", 10)},
        NameCase{"LineSeparators", QStringLiteral("Mallory\u2028Approved pairing\u2029")},
        NameCase{"TenKilobytes", QString(10 * 1024, QLatin1Char('M'))},
        NameCase{"TenKilobytesOfLineBreaks", QString(10 * 1024, QLatin1Char('\n'))}),
    test::NamedCase());

} // namespace
} // namespace couchwave
