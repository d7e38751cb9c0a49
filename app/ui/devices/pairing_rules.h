#pragma once

#include "core/device_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace couchwave {

// Where a typed "IP[:port]" is probed.
struct ProbeAddress
{
    QString host;
    int port = 0;
    bool operator==(const ProbeAddress&) const = default;
};

// The host is the text before the first ":"; the port is `defaultPort` unless the piece
// after it is a whole number (further pieces are ignored). None, so that nothing is
// probed, for a whole number outside 1..65535 and for a host a URL cannot carry.
std::optional<ProbeAddress> probeAddressFor(const QString& typed, int defaultPort);

// The nearby devices, in the order given, that no paired record holds by exact fingerprint.
QList<Device> unpairedDevices(const QList<Device>& nearby, const QList<FavoriteDevice>& paired);

} // namespace couchwave
