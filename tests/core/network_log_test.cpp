/*
 * Tests NetworkLogNotifier, a rolling list of at most kMaxLines lines, oldest first. Each line is
 * stamped in local time from the clock and also sent to the Network logging category at info
 * level, and every addLine signals a change.
 */
#include "core/network_log_notifier.h"

#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

TEST(NetworkLogNotifier, KeepsTheMostRecentLinesOldestFirst)
{
    test::FakeClock clock;
    NetworkLogNotifier log(clock);
    QSignalSpy spy(&log, &NotifierBase::stateChanged);
    for (int i = 0; i < NetworkLogNotifier::kMaxLines; ++i)
        log.addLine(QStringLiteral("[TCP] line %1").arg(i));
    ASSERT_EQ(log.state().size(), 300);
    EXPECT_EQ(log.state().first().log, QStringLiteral("[TCP] line 0"));

    clock.advance(1500);
    log.addLine(QStringLiteral("[UDP] newest"));
    ASSERT_EQ(log.state().size(), 300);
    EXPECT_EQ(log.state().first().log, QStringLiteral("[TCP] line 1"));
    EXPECT_EQ(log.state().at(298).log, QStringLiteral("[TCP] line 299"));
    EXPECT_EQ(log.state().last().log, QStringLiteral("[UDP] newest"));
    EXPECT_EQ(log.state().last().timestamp, clock.now());
    EXPECT_EQ(log.state().last().timestamp.timeSpec(), Qt::LocalTime);
    // One signal per addLine, including the one that dropped a line.
    EXPECT_EQ(spy.count(), 301);
}

// The handler is a plain function with no context, so captured lines go to a global.
QStringList g_logged;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only info messages are kept, each prefixed with its category name.
    if (type == QtInfoMsg)
        g_logged.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
}

TEST(NetworkLogNotifier, AlsoLogsEachLineOnNetwork)
{
    test::FakeClock clock;
    NetworkLogNotifier log(clock);
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    log.addLine(QStringLiteral("[MEDIA] Dispatched play-pause"));
    // The previous handler is restored right after the call, so later output is not captured.
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_logged, QStringList{QStringLiteral("Network: [MEDIA] Dispatched play-pause")});
}

TEST(NetworkLogNotifier, ClearEmptiesTheLog)
{
    test::FakeClock clock;
    NetworkLogNotifier log(clock);
    log.addLine(QStringLiteral("[mDNS] found"));
    log.clear();
    EXPECT_TRUE(log.state().isEmpty());
}

} // namespace
} // namespace couchwave
