/*
 * Parses dotted-quad IPv4 text strictly, tests it for the three private ranges, and orders a
 * device's addresses for peers. mergeAddress puts the Wi-Fi address at the head and drops repeats
 * through a seen set, then sortAddresses stable-sorts by rank, so addresses of equal rank keep
 * their input order. A Wi-Fi address ending in ".1" gets no preferred rank and sinks with the
 * other ".1" addresses.
 */
#include "core/network_addresses.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace couchwave {
namespace {

std::optional<std::array<int, 4>> parseIpv4(QStringView text)
{
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> bytes{};
    for (qsizetype i = 0; i < 4; ++i) {
        const QStringView part = parts[i];
        // "0" passes but "01" fails; at most three digits keeps the sum below 1000 before the 255
        // test.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0'))
            return std::nullopt;
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        bytes[static_cast<size_t>(i)] = value;
    }
    return bytes;
}

bool endsWithDotOne(const QString& address)
{
    return address.endsWith(QLatin1String(".1"));
}

} // namespace

bool isPrivateIpv4(QStringView text)
{
    const auto bytes = parseIpv4(text);
    if (!bytes)
        return false;
    const int a = (*bytes)[0];
    const int b = (*bytes)[1];
    return a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

QStringList sortAddresses(QStringList addresses, const std::optional<QString>& preferred)
{
    const auto rank = [&](const QString& address) {
        if (preferred && address == *preferred)
            return 10;
        return endsWithDotOne(address) ? 0 : 1;
    };
    std::stable_sort(addresses.begin(), addresses.end(),
        [&](const QString& l, const QString& r) { return rank(l) > rank(r); });
    return addresses;
}

QStringList mergeAddress(const QStringList& addresses, const std::optional<QString>& wifi)
{
    if (!wifi)
        return sortAddresses(addresses, std::nullopt);
    if (addresses.isEmpty())
        return {*wifi};
    QStringList merged{*wifi};
    QSet<QString> seen{*wifi};
    for (const QString& address : addresses) {
        if (!seen.contains(address)) {
            seen.insert(address);
            merged.append(address);
        }
    }
    return sortAddresses(merged, endsWithDotOne(*wifi) ? std::nullopt : wifi);
}

} // namespace couchwave
