/*
 * Tests the record helpers without a network: the fallback service name, the TXT attributes in
 * order, the length cap on the ip4 attribute, TXT parsing through avahi's string lists, and
 * ranking and scoring of candidate endpoints against this device's addresses.
 */
#include "discovery/mdns_record.h"

#include <avahi-common/strlst.h>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

QStringList addressesOf(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("192.168.%1.%2").arg(100 + i / 100).arg(100 + i % 100));
    return out;
}

TEST(MdnsRecord, BlankDeviceNameAdvertisesTheProductName)
{
    EXPECT_EQ(mdnsServiceName(QString()), QStringLiteral("Couchwave"));
    EXPECT_EQ(mdnsServiceName(QStringLiteral("  ")), QStringLiteral("Couchwave"));
    EXPECT_EQ(mdnsServiceName(QStringLiteral("Den")), QStringLiteral("Den"));
}

TEST(MdnsRecord, TextAttributesInOrder)
{
    const QString fp = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // The IPv6 address is left out of ip4, and the IPv4 addresses keep their input order. With no
    // addresses, the ip4 attribute is omitted entirely.
    EXPECT_EQ(mdnsTextRecord(fp, {QStringLiteral("10.0.0.7"), QStringLiteral("fe80::1"), QStringLiteral("192.168.1.5")}),
        (QList<QByteArray>{"v=Q10", "fp=" + fp.toLatin1(), "ip4=10.0.0.7,192.168.1.5"}));
    EXPECT_EQ(mdnsTextRecord(fp, {}), (QList<QByteArray>{"v=Q10", "fp=" + fp.toLatin1()}));
}

TEST(MdnsRecord, Ip4AttributeStaysWithinOneTxtStringAtWholeAddresses)
{
    // Each address is 15 characters; 15 of them and 14 commas make 239, a 16th would make 255.
    const QStringList many = addressesOf(40);
    const std::optional<QString> ip4 = advertisedAddresses(many);
    ASSERT_TRUE(ip4);
    EXPECT_EQ(ip4->split(u',').size(), 15);
    EXPECT_EQ(ip4->split(u','), many.mid(0, 15));
    EXPECT_LE(QByteArray("ip4=").size() + ip4->toUtf8().size(), 255);

    // The walk stops at the first address that does not fit, even if a later one would.
    QStringList tail = addressesOf(15);
    tail.append(QStringLiteral("1.2.3")); // no address: skipped
    tail.append(QStringLiteral("1.2.3.4")); // 239 + 1 + 7 = 247
    tail.append(QStringLiteral("1.2.3.45")); // 247 + 1 + 8 = 256 > 251: the walk ends
    const std::optional<QString> capped = advertisedAddresses(tail);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), 247);
    EXPECT_TRUE(capped->endsWith(QStringLiteral(",1.2.3.4")));

    // nullopt when no IPv4 address remains, whether the list is empty or holds only non-IPv4
    // entries.
    EXPECT_FALSE(advertisedAddresses({}));
    EXPECT_FALSE(advertisedAddresses({QStringLiteral("fe80::1"), QStringLiteral("host")}));
}

TEST(MdnsRecord, TextAttributesReadFromTheWire)
{
    // Length-prefixed strings, as a responder sends them.
    const QByteArray wire("\x05v=Q10" "\x04" "flag" "\x04ip4=" "\x06=alone");
    AvahiStringList* txt = nullptr;
    // avahi_string_list_parse returns 0 on success, and the list it builds must be freed with
    // avahi_string_list_free.
    ASSERT_EQ(avahi_string_list_parse(wire.constData(), size_t(wire.size()), &txt), 0);
    const QMap<QString, QString> attributes = mdnsTextAttributes(txt);
    avahi_string_list_free(txt);
    const QMap<QString, QString> expected{{QStringLiteral("v"), QStringLiteral("Q10")},
        {QStringLiteral("flag"), QString()}, {QStringLiteral("ip4"), QStringLiteral("")},
        {QString(), QStringLiteral("alone")}};
    EXPECT_EQ(attributes, expected);
    // A key without '=' gives a null value, while "ip4=" gives an empty but non-null one.
    EXPECT_TRUE(attributes.value(QStringLiteral("flag")).isNull());
    EXPECT_FALSE(attributes.value(QStringLiteral("ip4")).isNull());
}

TEST(MdnsRecord, CandidatesRankedByNearness)
{
    const QStringList local{QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.7")};
    EXPECT_EQ(rankEndpoints(QStringLiteral("10.0.0.9, 192.168.1.20,172.20.0.3"), {}, local, std::nullopt),
        (QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.9"), QStringLiteral("172.20.0.3")}));
    // The known address wins; resolved addresses follow the ip4 entries, without repeats.
    EXPECT_EQ(rankEndpoints(QStringLiteral("10.0.0.9"), {QStringLiteral("169.254.3.3"), QStringLiteral("10.0.0.9"),
        QStringLiteral("8.8.8.8"), QStringLiteral("fe80::2"), QStringLiteral("172.20.0.3")}, local,
        QStringLiteral("172.20.0.3")),
        (QStringList{QStringLiteral("172.20.0.3"), QStringLiteral("10.0.0.9"), QStringLiteral("169.254.3.3"),
            QStringLiteral("8.8.8.8")}));
}

TEST(MdnsRecord, EndpointScores)
{
    struct Case
    {
        const char* address;
        int score;
    };
    const QStringList local{QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.7")};
    // With these local addresses: a shared /24 with the first gives 900 and with the second 899; a
    // shared /16 gives 700 and 699; other 10/8 and 172.16/12 addresses give 300 (172.32 is outside
    // that range); link-local gives 100; public or malformed addresses give 0; the known address
    // gives 1000.
    const Case cases[] = {{"192.168.1.9", 900}, {"10.0.0.1", 899}, {"192.168.7.1", 700}, {"10.0.9.1", 699},
        {"10.9.0.1", 300}, {"172.31.0.1", 300}, {"172.32.0.1", 0}, {"169.254.0.9", 100}, {"8.8.8.8", 0},
        {"192.168.1.256", 0}, {"192.168.1", 0}, {"1.2.3.4", 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(scoreEndpoint(QString::fromLatin1(c.address), local, QStringLiteral("1.2.3.4")), c.score) << c.address;
}

} // namespace
} // namespace couchwave
