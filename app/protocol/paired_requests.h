#pragma once

#include "core/device_records.h"
#include "net/http_message.h"

#include <QList>

#include <optional>

namespace couchwave {

class NetworkLogNotifier;

// The paired device that sent this pair id: the first stored record whose id equals it,
// and only when that record has a pair id of its own (a record without one is unpaired).
std::optional<FavoriteDevice> findPairedDevice(const QList<FavoriteDevice>& devices, const QString& pairId);

// "[TCP] Rejected {label} from {address}: unpaired" in the network log.
void logUnpaired(NetworkLogNotifier& log, const QString& routeLabel, const HttpRequest& request);

// The name a paired device goes by in log lines, notices and history.
QString displayName(const FavoriteDevice& device);

} // namespace couchwave
