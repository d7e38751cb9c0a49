#pragma once

#include <avahi-common/watch.h>

#include <memory>

namespace couchwave {

// avahi-client's event loop hooks served by the Qt event loop: file-descriptor watches on
// QSocketNotifier and timeouts on single-shot QTimers. Lives on the thread that runs the
// loop, and must outlive every avahi object made with it.
class AvahiQtPoll
{
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* poll() const { return &m_poll; }

private:
    AvahiPoll m_poll{};
};

} // namespace couchwave
