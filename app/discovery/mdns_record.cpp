/*
 * Builds the TXT attributes this device advertises over mDNS, and reads and ranks those of devices
 * that are found. For advertising, advertisedAddresses packs valid IPv4 texts into an ip4 value
 * sized for one TXT string, and mdnsTextRecord puts it after the v and fp attributes. For
 * browsing, mdnsTextAttributes turns an Avahi string list into a map. rankEndpoints then merges
 * the ip4 entries with resolved addresses and orders them by scoreEndpoint. That score prefers the
 * known address, then a /24 or /16 shared with a local address, then private and link-local
 * ranges.
 */
#include "discovery/mdns_record.h"

#include "discovery/announcement.h"

#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <algorithm>

namespace couchwave {

namespace {

// A TXT string holds at most 255 bytes, key and "=" included.
constexpr qsizetype kTxtStringLimit = 255;
constexpr char kIp4Key[] = "ip4=";

// Within the subnet scores the index of the matching local address is subtracted, so earlier local
// addresses win, e.g. a /24 match on localIps[2] scores 898; with fewer than 200 local addresses
// each category still stays above the next.
constexpr int kKnownScore = 1000;
constexpr int kSame24Score = 900;
constexpr int kSame16Score = 700;
constexpr int kPrivateScore = 300;
constexpr int kLinkLocalScore = 100;

bool inRange(quint32 ip, quint32 base, int prefix)
{
    // A zero prefix is handled apart because shifting a 32-bit value by 32 is undefined; a prefix
    // of 24 gives the mask 0xFFFFFF00.
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (ip & mask) == (base & mask);
}

} // namespace

QString mdnsServiceName(const QString& deviceName)
{
    return deviceName.trimmed().isEmpty() ? QString::fromLatin1(kMdnsProductName) : deviceName;
}

std::optional<quint32> tryIpv4ToInt(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        // One to three digits per part, so "1.2.3.0004" and "-1" are refused while "01" is
        // accepted and read as 1.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        const uint byte = part.toUInt();
        if (byte > 255)
            return std::nullopt;
        value = (value << 8) | byte;
    }
    return value;
}

QMap<QString, QString> mdnsTextAttributes(AvahiStringList* txt)
{
    QMap<QString, QString> attributes;
    for (AvahiStringList* item = txt; item; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        // Items that fail to split are skipped; insert replaces an existing key, so of a repeated
        // key the item met later in this walk holds.
        if (avahi_string_list_get_pair(item, &key, &value, &size) == 0) {
            attributes.insert(QString::fromUtf8(key), value ? QString::fromUtf8(value, qsizetype(size)) : QString());
            avahi_free(key);
            avahi_free(value);
        }
    }
    return attributes;
}

bool isIpv4Text(const QString& text)
{
    return tryIpv4ToInt(text).has_value();
}

std::optional<QString> advertisedAddresses(const QStringList& addresses)
{
    // Subtracts the four characters of "ip4=", leaving 251 for addresses and commas.
    const qsizetype limit = kTxtStringLimit - qsizetype(sizeof(kIp4Key) - 1);
    QString joined;
    for (const QString& address : addresses) {
        if (!isIpv4Text(address))
            continue;
        // The comma counts only after the first address: fifteen 15-character addresses plus 14
        // commas need 239 characters and fit, while a sixteenth would need 255 and ends the loop.
        const qsizetype next = joined.size() + (joined.isEmpty() ? 0 : 1) + address.size();
        if (next > limit)
            break;
        if (!joined.isEmpty())
            joined.append(u',');
        joined.append(address);
    }
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

QList<QByteArray> mdnsTextRecord(const QString& fingerprint, const QStringList& localIps)
{
    QList<QByteArray> out{QByteArray("v=") + kAnnouncementToken, "fp=" + fingerprint.toUtf8()};
    if (const std::optional<QString> ip4 = advertisedAddresses(localIps))
        out.append(kIp4Key + ip4->toLatin1());
    return out;
}

int scoreEndpoint(const QString& address, const QStringList& localIps, const std::optional<QString>& knownIp)
{
    // The known address is compared as plain text before any parsing and outranks every subnet
    // score.
    if (knownIp && address == *knownIp)
        return kKnownScore;
    const std::optional<quint32> ip = tryIpv4ToInt(address);
    if (!ip)
        return 0;
    // All local addresses are tried for a /24 match before any for /16, so a /24 match on a later
    // local address still beats a /16 match on the first.
    for (int j = 0; j < localIps.size(); ++j) {
        const std::optional<quint32> local = tryIpv4ToInt(localIps[j]);
        if (local && inRange(*ip, *local, 24))
            return kSame24Score - j;
    }
    for (int j = 0; j < localIps.size(); ++j) {
        const std::optional<quint32> local = tryIpv4ToInt(localIps[j]);
        if (local && inRange(*ip, *local, 16))
            return kSame16Score - j;
    }
    // The three private IPv4 blocks (10/8, 172.16/12, 192.168/16) come before link-local
    // 169.254/16; anything else scores 0 alongside unparsable text.
    if (inRange(*ip, 0x0A000000, 8) || inRange(*ip, 0xAC100000, 12) || inRange(*ip, 0xC0A80000, 16))
        return kPrivateScore;
    if (inRange(*ip, 0xA9FE0000, 16))
        return kLinkLocalScore;
    return 0;
}

QStringList rankEndpoints(const std::optional<QString>& ip4Attribute, const QStringList& resolved,
    const QStringList& localIps, const std::optional<QString>& knownIp)
{
    QStringList candidates;
    const auto add = [&](const QString& text) {
        const QString address = text.trimmed();
        if (isIpv4Text(address) && !candidates.contains(address))
            candidates.append(address);
    };
    if (ip4Attribute) {
        const QStringList entries = ip4Attribute->split(u',');
        for (const QString& entry : entries)
            add(entry);
    }
    for (const QString& address : resolved)
        add(address);
    // stable_sort keeps insertion order among equal scores, i.e. ip4 entries before resolved
    // addresses; each comparison scores both sides anew, parsing the local addresses again.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const QString& l, const QString& r) {
        return scoreEndpoint(l, localIps, knownIp) > scoreEndpoint(r, localIps, knownIp);
    });
    return candidates;
}

} // namespace couchwave
