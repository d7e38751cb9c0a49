#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace couchwave {

// a.b.c.d as a·2^24 + b·2^16 + c·256 + d; a part may lie outside 0..255 (the caller
// reduces the sum), a part that is no integer gives none.
std::optional<qint64> ipv4ToInt(const QString& text);
QString intToIpv4(quint32 value);

// The /24 of each address, represented by its first address, in order of first appearance.
QStringList subnetsOf(const QStringList& addresses);

// "192.168.1.10-50" or "10.0.0.0-10.0.1.255" as [start, end]; none for anything else,
// an end before the start among them.
std::optional<std::pair<quint32, quint32>> parseIpRange(const QString& text);

// A sweep lists every address of its range, so a range is refused beyond this many.
inline constexpr qint64 kMaxRangeAddresses = 65'536;

// The addresses of the range in ascending order without those ending in .0 or .255;
// none when the range is larger than kMaxRangeAddresses.
std::optional<QStringList> rangeHosts(quint32 start, quint32 end);

} // namespace couchwave
