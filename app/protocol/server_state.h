#pragma once

#include "protocol/pairing_answer.h"

#include <QString>

#include <memory>
#include <optional>

namespace couchwave {

class HttpServer;

// The running HTTPS server as the rest of the application sees it. The pending pairing
// request (its requester's fingerprint and the channel the pairing dialog answers) is set
// and cleared only by the pair route.
struct ServerState
{
    HttpServer* httpServer = nullptr; // owned by ServerNotifier
    QString alias;
    int port = 0;
    std::optional<QString> pairFingerprint;
    std::shared_ptr<PairingAnswer> pairResponseHandler;

    bool operator==(const ServerState&) const = default;
};

} // namespace couchwave
