#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct AvahiStringList;

namespace couchwave {

inline constexpr char kMdnsServiceType[] = "_velkor-couchctl._tcp";
inline constexpr char kMdnsProductName[] = "Couchwave";

// The advertised name: the device name, or the product name when that is blank.
QString mdnsServiceName(const QString& deviceName);

// This device's IPv4 addresses joined with ",", leading addresses only, so that the whole
// "ip4=..." text attribute fits the 255 bytes a DNS TXT string can hold; none when no
// address fits or there is none.
std::optional<QString> advertisedAddresses(const QStringList& addresses);

// The text attributes in order: v, fp and (when there are addresses) ip4, each "key=value".
QList<QByteArray> mdnsTextRecord(const QString& fingerprint, const QStringList& localIps);

// The text attributes of a resolved record as key and value ("key" alone gives a null
// value); of a key listed twice, the value listed last holds.
QMap<QString, QString> mdnsTextAttributes(AvahiStringList* txt);

// Exactly four dot-separated decimal parts of 0..255.
bool isIpv4Text(const QString& text);
std::optional<quint32> tryIpv4ToInt(const QString& text);

// How promising an advertised address is for reaching the device from here.
int scoreEndpoint(const QString& address, const QStringList& localIps, const std::optional<QString>& knownIp);

// The candidate addresses of a resolved record, best first: the "ip4" entries, then the
// resolved addresses, IPv4 only, without repeats; equal scores keep that order.
QStringList rankEndpoints(const std::optional<QString>& ip4Attribute, const QStringList& resolved,
    const QStringList& localIps, const std::optional<QString>& knownIp);

} // namespace couchwave
