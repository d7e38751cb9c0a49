/*
 * Implements avahi-common's poll hooks on the Qt event loop: each watch pairs a read and a write
 * QSocketNotifier on the descriptor, and each timeout pairs with a single-shot QTimer, and their
 * signals call avahi's callbacks. Avahi creates and frees these objects through the function
 * pointers that AvahiQtPoll fills in. It may free one from inside its own callback, so both types
 * carry a dispatching flag and a freed flag: the free function then only marks the object, and the
 * dispatcher deletes it once the callback returns. Notifiers and timers go to deleteLater rather
 * than being deleted directly.
 */
#include "discovery/avahi_qt_poll.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

#include <limits>

// The opaque watch and timeout types of avahi-common, defined here.
struct AvahiWatch
{
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    AvahiWatchEvent last = AvahiWatchEvent(0);
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    // Set while the callback runs, so that a watch freed from inside it is deleted after.
    bool dispatching = false;
    bool freed = false;
};

struct AvahiTimeout
{
    std::unique_ptr<QTimer> timer = std::make_unique<QTimer>();
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    bool dispatching = false;
    bool freed = false;
};

namespace couchwave {

namespace {

void dispatchWatch(AvahiWatch* w, AvahiWatchEvent event)
{
    // The event is kept only while the callback runs, so watchGetEvents reports what fired to a
    // callback that asks, and zero at any other time.
    w->last = event;
    w->dispatching = true;
    w->callback(w, w->fd, event, w->userdata);
    w->dispatching = false;
    // watchFree was called from inside the callback; w is gone after the delete, hence the return
    // before the reset below.
    if (w->freed) {
        // QSocketNotifier must not be deleted inside its own signal.
        w->read.release()->deleteLater();
        w->write.release()->deleteLater();
        delete w;
        return;
    }
    w->last = AvahiWatchEvent(0);
}

void applyEvents(AvahiWatch* w, AvahiWatchEvent event)
{
    w->wanted = event;
    // Each notifier is enabled only while its direction is wanted, so a watch for AVAHI_WATCH_IN
    // alone never fires on writability.
    w->read->setEnabled(event & AVAHI_WATCH_IN);
    w->write->setEnabled(event & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata)
{
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    w->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    w->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(w->read.get(), &QSocketNotifier::activated, [w] { dispatchWatch(w, AVAHI_WATCH_IN); });
    QObject::connect(w->write.get(), &QSocketNotifier::activated, [w] { dispatchWatch(w, AVAHI_WATCH_OUT); });
    applyEvents(w, event);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event)
{
    applyEvents(w, event);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w)
{
    return w->last;
}

void watchFree(AvahiWatch* w)
{
    // Disabling first stops further activations even when the deletion has to wait for a running
    // callback.
    w->read->setEnabled(false);
    w->write->setEnabled(false);
    if (w->dispatching) {
        w->freed = true;
        return;
    }
    w->read.release()->deleteLater();
    w->write.release()->deleteLater();
    delete w;
}

// avahi's times are absolute wall-clock times of gettimeofday.
int msUntil(const struct timeval* tv)
{
    struct timeval now{};
    gettimeofday(&now, nullptr);
    const long long ms = (static_cast<long long>(tv->tv_sec) - now.tv_sec) * 1000
        + (static_cast<long long>(tv->tv_usec) - now.tv_usec + 999) / 1000;
    // A time already past yields 0, so the timer fires on the next loop pass; a distant one is
    // clamped to int's maximum, the largest QTimer::start takes.
    if (ms <= 0)
        return 0;
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(ms);
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv)
{
    // A null time disarms the timeout without freeing it.
    if (!tv) {
        t->timer->stop();
        return;
    }
    t->timer->start(msUntil(tv));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata)
{
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer->setSingleShot(true);
    // The same deferred deletion as for watches: timeoutFree called inside the callback only sets
    // freed.
    QObject::connect(t->timer.get(), &QTimer::timeout, [t] {
        t->dispatching = true;
        t->callback(t, t->userdata);
        t->dispatching = false;
        if (t->freed) {
            t->timer.release()->deleteLater();
            delete t;
        }
    });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t)
{
    t->timer->stop();
    if (t->dispatching) {
        t->freed = true;
        return;
    }
    t->timer.release()->deleteLater();
    delete t;
}

} // namespace

AvahiQtPoll::AvahiQtPoll()
{
    // The hook functions all ignore their AvahiPoll argument, so none of them reads this userdata.
    m_poll.userdata = this;
    m_poll.watch_new = watchNew;
    m_poll.watch_update = watchUpdate;
    m_poll.watch_get_events = watchGetEvents;
    m_poll.watch_free = watchFree;
    m_poll.timeout_new = timeoutNew;
    m_poll.timeout_update = timeoutUpdate;
    m_poll.timeout_free = timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() = default;

} // namespace couchwave
