#pragma once

#include <optional>

namespace couchwave {

// This device's HTTPS server as discovery sees it: the port it listens on while it runs.
// ServerNotifier is the server; tests give their own.
class RunningServer
{
public:
    virtual ~RunningServer() = default;

    // None while the server does not run.
    virtual std::optional<int> runningPort() const = 0;
};

} // namespace couchwave
