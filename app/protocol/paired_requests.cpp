/*
 * Helpers for routes that serve only paired devices: finding the sender's stored record by id,
 * logging a rejected unpaired request, and choosing a device's display name.
 */
#include "protocol/paired_requests.h"

#include "core/network_log_notifier.h"
#include "protocol/api_answers.h"

namespace couchwave {

std::optional<FavoriteDevice> findPairedDevice(const QList<FavoriteDevice>& devices, const QString& pairId)
{
    for (const FavoriteDevice& device : devices) {
        // The first record with this id decides; a later duplicate never counts, even when it is
        // paired.
        if (device.id != pairId)
            continue;
        if (!device.pairId)
            return std::nullopt;
        return device;
    }
    return std::nullopt;
}

void logUnpaired(NetworkLogNotifier& log, const QString& routeLabel, const HttpRequest& request)
{
    log.addLine(QStringLiteral("[TCP] Rejected ") + routeLabel + QStringLiteral(" from ") + clientAddress(request)
                + QStringLiteral(": unpaired"));
}

QString displayName(const FavoriteDevice& device)
{
    // The user's edited alias wins over the record's own alias.
    return device.editedAlias ? *device.editedAlias : device.alias;
}

} // namespace couchwave
