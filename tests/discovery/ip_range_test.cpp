/*
 * Checks the IPv4 helpers: parsing of "start-end" ranges, including a short end that gives only
 * the last octet, and refusal of malformed or reversed ones. It also checks expansion of a range
 * into host addresses, conversion between dotted text and integers, and reduction of a list of
 * addresses to one per subnet.
 */
#include "discovery/ip_range.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

struct RangeCase
{
    const char* text;
    // No value means the text has to be refused.
    std::optional<std::pair<const char*, const char*>> range;
};

TEST(IpRange, ParsesRangesAndRefusesTheRest)
{
    const RangeCase cases[] = {
        {"192.168.1.10-50", std::pair{"192.168.1.10", "192.168.1.50"}},
        {" 192.168.1.10 - 192.168.1.20 ", std::pair{"192.168.1.10", "192.168.1.20"}},
        {"10.0.0.0-10.0.1.255", std::pair{"10.0.0.0", "10.0.1.255"}},
        {"10.0.0.5-5", std::pair{"10.0.0.5", "10.0.0.5"}},
        {"10.0.0.5-261", std::pair{"10.0.0.5", "10.0.0.5"}},
        {"10.0.0.5-10.0.0.3", std::nullopt},
        {"10.0.0.5", std::nullopt},
        {"10.0.0.250-300", std::nullopt},
        {"10.0.0-10.0.0.9", std::nullopt},
        {"10.0.0.1-10.0.0.9-10.0.0.12", std::nullopt},
        {"10.0.0.x-10.0.0.9", std::nullopt},
        {"10.0.0.1-abc", std::nullopt},
        {"10.0.0.1-", std::nullopt},
        {"", std::nullopt},
    };
    for (const RangeCase& c : cases) {
        const auto parsed = parseIpRange(QString::fromLatin1(c.text));
        // Streaming the input text names the failing case in the message.
        ASSERT_EQ(parsed.has_value(), c.range.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(intToIpv4(parsed->first), QString::fromLatin1(c.range->first)) << c.text;
            EXPECT_EQ(intToIpv4(parsed->second), QString::fromLatin1(c.range->second)) << c.text;
        }
    }
}

TEST(IpRange, HostsSkipNetworkAndBroadcastAddresses)
{
    const auto range = parseIpRange(QStringLiteral("10.0.0.0-10.0.1.255"));
    ASSERT_TRUE(range);
    const std::optional<QStringList> hosts = rangeHosts(range->first, range->second);
    ASSERT_TRUE(hosts);
    EXPECT_EQ(hosts->size(), 508);
    EXPECT_EQ(hosts->first(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(hosts->at(253), QStringLiteral("10.0.0.254"));
    EXPECT_EQ(hosts->at(254), QStringLiteral("10.0.1.1"));
    EXPECT_EQ(hosts->last(), QStringLiteral("10.0.1.254"));

    const auto huge = parseIpRange(QStringLiteral("10.0.0.0-10.255.255.255"));
    ASSERT_TRUE(huge);
    EXPECT_FALSE(rangeHosts(huge->first, huge->second));
}

TEST(IpRange, AddressArithmetic)
{
    // C0, A8, 01 and 14 in hex are 192, 168, 1 and 20, one byte for each octet, with the first
    // octet in the high byte.
    EXPECT_EQ(ipv4ToInt(QStringLiteral("192.168.1.20")), 0xC0A80114);
    EXPECT_EQ(ipv4ToInt(QStringLiteral("0.0.1.300")), 556);
    EXPECT_FALSE(ipv4ToInt(QStringLiteral("1.2.3.x")));
    EXPECT_FALSE(ipv4ToInt(QStringLiteral("1.2.3")));
    EXPECT_EQ(intToIpv4(0xC0A80114), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(subnetsOf({QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.9"),
                  QStringLiteral("10.0.1.7")}),
        (QStringList{QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.7"), QStringLiteral("10.0.1.7")}));
}

} // namespace
} // namespace couchwave
