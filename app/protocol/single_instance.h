#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "net/api_client.h"

#include <QCoroTask>
#include <QLockFile>

#include <QStringList>

#include <memory>
#include <vector>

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
QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port, const Clock& clock,
    ApiClientLimits limits = kHandOffLimits);

// A start's claim on its preferences store: one process at a time runs on a store, so two
// starts in the same moment can never both read it and go on with copies of their own.
struct StoreClaim
{
    // Held for the life of the process: the store's lock in every place that could hold one
    // (none only after a hand-off).
    std::vector<std::unique_ptr<QLockFile>> locks;
    // Another process runs on the store, and its server was asked to show its window.
    bool handedOff = false;
};

// How long a start that finds the store taken waits for the other process's server (which
// comes up after that process's first frame), and how often it looks.
inline constexpr std::chrono::milliseconds kOtherServerLimit{20'000};
inline constexpr std::chrono::milliseconds kClaimRetry{100};

// The lock files of the store at `preferencesPath`, named after the store's path so that
// instances on other stores (other users, other configuration folders) never meet: in the
// runtime folder ($XDG_RUNTIME_DIR), when there is one, and beside the store, which every
// session of the user finds in the same place whatever its runtime folder.
QStringList storeLockPaths(const QString& preferencesPath);

// Takes the store's locks before anything reads the store: each of them that can be made,
// and at least one (a start never runs without). When another process holds one, waits on
// the loop (never blocking it) until that process's server answers the hand-off, reading
// the identity and port from the store as that process wrote them; when that process ends
// meanwhile, the locks are taken after all. Throws when no place can hold a lock, or when
// no server answered within `limit`, measured on `clock`.
QCoro::Task<StoreClaim> claimStore(QString preferencesPath, const Clock& clock,
    std::chrono::milliseconds limit = kOtherServerLimit);

} // namespace couchwave
