#pragma once

#include "core/device_records.h"
#include "net/api_client.h"

#include <QCoroTask>

namespace couchwave {

// The application's own identifier, sent by a second instance to the show route of the
// running one, and compared there.
inline constexpr char kSingleInstanceToken[] = "com.velkor.couchwave.qt";
static_assert(sizeof(kSingleInstanceToken) - 1 == 23);

inline constexpr char kShowRoutePath[] = "/velkor/remote/show";

// Asks an instance already running on this machine to bring its window forward: a POST of
// the show route on 127.0.0.1 at the port, presenting this instance's identity and accepting
// only a server with that same identity. True when it answered 2xx; every failure means that
// no instance runs. A stuck instance delays the caller by at most 2 s (the connect, send and
// receive limits together).
inline constexpr ApiClientLimits kHandOffLimits{std::chrono::milliseconds(100), std::chrono::milliseconds(100),
    std::chrono::milliseconds(1'800)};
QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port,
    ApiClientLimits limits = kHandOffLimits);

} // namespace couchwave
