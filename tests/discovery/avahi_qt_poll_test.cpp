/*
 * Checks AvahiQtPoll, which offers Avahi's AvahiPoll function table driven by the Qt event loop.
 * Watches on the two ends of a pipe report read and write readiness, follow updates to their
 * events and may be freed from their own callback. Timeouts fire at absolute wall-clock times, can
 * be re-armed, and are disarmed by passing no time.
 */
#include "discovery/avahi_qt_poll.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

namespace couchwave {
namespace {

// What the callbacks saw, owned by the test and passed to them as userdata.
struct WatchLog
{
    int calls = 0;
    // Zero stands for no event.
    AvahiWatchEvent event = AvahiWatchEvent(0);
    AvahiWatchEvent seenInside = AvahiWatchEvent(0);
    const AvahiPoll* poll = nullptr;
    bool freeInside = false;
};

void onWatch(AvahiWatch* w, int fd, AvahiWatchEvent event, void* userdata)
{
    auto* log = static_cast<WatchLog*>(userdata);
    ++log->calls;
    log->event = event;
    // Reads the watch's own events during the callback, to check that they match what fired.
    log->seenInside = log->poll->watch_get_events(w);
    char byte = 0;
    // Drains the written byte, so the pipe is not left readable.
    if (event & AVAHI_WATCH_IN)
        [[maybe_unused]] const auto n = read(fd, &byte, 1);
    // The first test checks that the adapter copes with a watch freed inside its own callback.
    if (log->freeInside)
        log->poll->watch_free(w);
}

TEST(AvahiQtPoll, WatchReportsReadinessAndMayBeFreedFromItsCallback)
{
    AvahiQtPoll adapter;
    const AvahiPoll* poll = adapter.poll();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WatchLog log;
    log.poll = poll;
    log.freeInside = true;
    poll->watch_new(poll, fds[0], AVAHI_WATCH_IN, onWatch, &log);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.calls > 0; }, 2000));
    EXPECT_EQ(log.event, AVAHI_WATCH_IN);
    EXPECT_EQ(log.seenInside, AVAHI_WATCH_IN);
    // Freed inside: a second byte reaches nobody.
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    // Gives the event loop time to deliver the second byte, had the watch still been there.
    QTest::qWait(50);
    EXPECT_EQ(log.calls, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(AvahiQtPoll, WatchFollowsItsUpdatedEvents)
{
    AvahiQtPoll adapter;
    const AvahiPoll* poll = adapter.poll();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WatchLog log;
    log.poll = poll;
    // A watch on the write end asking for no events must stay silent, even though the pipe can be
    // written.
    AvahiWatch* w = poll->watch_new(poll, fds[1], AvahiWatchEvent(0), onWatch, &log);
    QTest::qWait(20);
    EXPECT_EQ(log.calls, 0);
    // After the update, the writable end reports.
    poll->watch_update(w, AVAHI_WATCH_OUT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.calls > 0; }, 2000));
    EXPECT_EQ(log.event, AVAHI_WATCH_OUT);
    poll->watch_free(w);
    close(fds[0]);
    close(fds[1]);
}

struct TimeoutLog
{
    int calls = 0;
};

void onTimeout(AvahiTimeout*, void* userdata)
{
    ++static_cast<TimeoutLog*>(userdata)->calls;
}

TEST(AvahiQtPoll, TimeoutsFireAtTheirAbsoluteTimeAndCanBeDisarmed)
{
    AvahiQtPoll adapter;
    const AvahiPoll* poll = adapter.poll();
    TimeoutLog log;
    struct timeval at{};
    gettimeofday(&at, nullptr);
    // Thirty milliseconds from now, carrying any microsecond overflow into the seconds.
    at.tv_usec += 30'000;
    if (at.tv_usec >= 1'000'000) {
        at.tv_sec += 1;
        at.tv_usec -= 1'000'000;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    AvahiTimeout* t = poll->timeout_new(poll, &at, onTimeout, &log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.calls == 1; }, 2000));
    // The check allows 5 ms below the 30 ms asked for.
    EXPECT_GE(elapsed.elapsed(), 25);

    // Re-armed in the past: fires at once; disarmed with no time: never.
    struct timeval past{};
    gettimeofday(&past, nullptr);
    past.tv_sec -= 5;
    poll->timeout_update(t, &past);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.calls == 2; }, 2000));
    // Re-armed and then disarmed before the loop runs, the timeout makes no further call.
    poll->timeout_update(t, &past);
    poll->timeout_update(t, nullptr);
    QTest::qWait(30);
    EXPECT_EQ(log.calls, 2);
    poll->timeout_free(t);

    // Created with no time, the timeout is never armed.
    AvahiTimeout* never = poll->timeout_new(poll, nullptr, onTimeout, &log);
    QTest::qWait(20);
    EXPECT_EQ(log.calls, 2);
    poll->timeout_free(never);
}

} // namespace
} // namespace couchwave
