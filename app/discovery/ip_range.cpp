/*
 * Converts between dotted IPv4 text and 32-bit numbers, and expands range texts into lists of host
 * addresses. ipv4ToInt accepts signed parts of up to eleven characters, so its sum may fall
 * outside 32 bits. subnetsOf and parseIpRange therefore reduce it with low32 before using it as an
 * address, and rangeHosts lists a range within the kMaxRangeAddresses bound.
 */
#include "discovery/ip_range.h"

namespace couchwave {

namespace {

// Ten digits hold any 32-bit part; longer texts are refused rather than overflowing.
constexpr qsizetype kMaxPartLength = 11;

// Accepts an optional sign followed by at least one digit; the length cap keeps toLongLong within
// qint64, e.g. "-9999999999" passes while a lone "+" gives none.
std::optional<qint64> parseInteger(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxPartLength)
        return std::nullopt;
    qsizetype i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    }
    return text.toLongLong();
}

quint32 low32(qint64 value)
{
    return quint32(quint64(value) & 0xFFFF'FFFFu);
}

} // namespace

std::optional<qint64> ipv4ToInt(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    qint64 value = 0;
    for (const QString& part : parts) {
        const std::optional<qint64> n = parseInteger(part);
        if (!n)
            return std::nullopt;
        value = value * 256 + *n;
    }
    return value;
}

QString intToIpv4(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

QStringList subnetsOf(const QStringList& addresses)
{
    QStringList out;
    QList<quint32> seen;
    for (const QString& address : addresses) {
        const std::optional<qint64> value = ipv4ToInt(address);
        if (!value)
            continue;
        // Masking the low byte keys each address by its /24, but the address kept is the first one
        // seen as written, not the masked network address.
        const quint32 subnet = low32(*value) & 0xFFFF'FF00u;
        if (seen.contains(subnet))
            continue;
        seen.append(subnet);
        out.append(address);
    }
    return out;
}

std::optional<std::pair<quint32, quint32>> parseIpRange(const QString& text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2 || parts[0].split(u'.').size() != 4)
        return std::nullopt;
    const std::optional<qint64> first = ipv4ToInt(parts[0].trimmed());
    if (!first)
        return std::nullopt;
    const quint32 start = low32(*first);
    quint32 end = 0;
    if (!parts[1].contains(u'.')) {
        const std::optional<qint64> n = parseInteger(parts[1].trimmed());
        if (!n)
            return std::nullopt;
        end = (start & 0xFFFF'FF00u) | quint32(((*n % 256) + 256) % 256);
    } else {
        const std::optional<qint64> last = ipv4ToInt(parts[1].trimmed());
        if (!last)
            return std::nullopt;
        end = low32(*last);
    }
    if (end < start)
        return std::nullopt;
    return std::pair{start, end};
}

std::optional<QStringList> rangeHosts(quint32 start, quint32 end)
{
    if (end < start || qint64(end) - qint64(start) + 1 > kMaxRangeAddresses)
        return std::nullopt;
    QStringList out;
    for (qint64 v = start; v <= qint64(end); ++v) {
        const quint32 last = quint32(v) & 0xFF;
        if (last != 0 && last != 255)
            out.append(intToIpv4(quint32(v)));
    }
    return out;
}

} // namespace couchwave
