#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace couchwave {

// True for the dotted-quad text of an address in 10/8, 172.16/12 or 192.168/16. The parse
// is strict: exactly four decimal parts of 0..255, no leading zeros, signs or blanks.
bool isPrivateIpv4(QStringView text);

// A stable sort, highest rank first: `preferred` ranks 10, an address not ending in ".1"
// ranks 1, a ".1" address (usually a router or host bridge) ranks 0.
QStringList sortAddresses(QStringList addresses, const std::optional<QString>& preferred);

// This device's addresses in the order peers should try them: the Wi-Fi address first,
// unless it ends in ".1", and ".1" addresses last. With a Wi-Fi address every address is
// listed once; without one, repeats stay.
QStringList mergeAddress(const QStringList& addresses, const std::optional<QString>& wifi);

} // namespace couchwave
