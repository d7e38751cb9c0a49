/*
 * Tests how multicast announcement datagrams are parsed and built, and which interface names may
 * carry them. Each payload in a table goes through parseAnnouncement, and the test checks the
 * resulting kind. Depending on the kind, it also checks the port, the raw port text or the
 * fingerprint. A separate test checks that announcementPayload produces the form the parser reads
 * back.
 */
#include "discovery/announcement.h"
#include "discovery/multicast_interfaces.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using Kind = Announcement::Kind;

// A well-formed fingerprint: 40 lowercase hex characters. Each case that keeps a fingerprint is
// compared against this value.
const char kFp[] = "0123456789abcdef0123456789abcdef01234567";

// The test reads port only for endpoint cases and portText only for invalidPort cases, so the
// defaults are never compared for other kinds.
struct ParseCase
{
    const char* name;
    QByteArray payload;
    Kind kind;
    int port = 0;
    const char* portText = "";
};

// Builds "before + fingerprint + after", so the '|' separators in the arguments decide where the
// fingerprint field sits.
QByteArray withFp(const char* before, const char* after)
{
    return QByteArray(before) + kFp + after;
}

class AnnouncementParsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(AnnouncementParsing, GivesTheKindAndPort)
{
    const ParseCase& c = GetParam();
    const Announcement a = parseAnnouncement(c.payload);
    EXPECT_EQ(a.kind, c.kind) << c.payload.toStdString();
    if (c.kind == Kind::endpoint) {
        EXPECT_EQ(a.port, c.port);
    }
    if (c.kind == Kind::invalidPort) {
        EXPECT_EQ(a.portText, QString::fromUtf8(c.portText));
    }
    // The parsed fingerprint is lowered before the comparison, so the UpperCaseFingerprint case
    // passes as long as the digits match.
    if (c.kind == Kind::endpoint || c.kind == Kind::exit || c.kind == Kind::invalidPort) {
        EXPECT_EQ(a.fingerprint.toLower(), QString::fromLatin1(kFp));
    }
}

// As the cases show, a payload needs three '|' fields, and anything after the third is ignored.
// The first field must begin with an uppercase 'Q'. The third field must be exactly "exit" or a
// plain decimal from 1 to 65535. So "|41286" gives endpoint 41286, while "0", "65536", "+80", "
// 80", "0x50" and twelve digits give invalidPort with the raw text kept. Bytes that are not valid
// UTF-8 anywhere give undecodable.
const ParseCase kParseCases[] = {
    {"DefaultPort", withFp("Q10|", "|41286"), Kind::endpoint, 41286},
    {"OtherTokenStartingWithQ", withFp("Q99|", "|80"), Kind::endpoint, 80},
    {"BareQ", withFp("Q|", "|1"), Kind::endpoint, 1},
    {"HighestPort", withFp("Q10|", "|65535"), Kind::endpoint, 65535},
    {"ExtraFieldsIgnored", withFp("Q10|", "|41286|more|fields"), Kind::endpoint, 41286},
    {"UpperCaseFingerprint", QByteArray("Q10|") + QByteArray(kFp).toUpper() + "|41286", Kind::endpoint, 41286},
    {"Exit", withFp("Q10|", "|exit"), Kind::exit},
    {"ExitWithExtraField", withFp("Q10|", "|exit|x"), Kind::exit},
    {"ExitInCapitals", withFp("Q10|", "|EXIT"), Kind::invalidPort, 0, "EXIT"},
    {"PortZero", withFp("Q10|", "|0"), Kind::invalidPort, 0, "0"},
    {"PortTooHigh", withFp("Q10|", "|65536"), Kind::invalidPort, 0, "65536"},
    {"PortLetters", withFp("Q10|", "|abc"), Kind::invalidPort, 0, "abc"},
    {"PortEmpty", withFp("Q10|", "|"), Kind::invalidPort, 0, ""},
    {"PortSigned", withFp("Q10|", "|+80"), Kind::invalidPort, 0, "+80"},
    {"PortNegative", withFp("Q10|", "|-80"), Kind::invalidPort, 0, "-80"},
    {"PortWithBlank", withFp("Q10|", "| 80"), Kind::invalidPort, 0, " 80"},
    {"PortHex", withFp("Q10|", "|0x50"), Kind::invalidPort, 0, "0x50"},
    {"PortManyDigits", withFp("Q10|", "|000000041286"), Kind::invalidPort, 0, "000000041286"},
    {"TokenX10", withFp("X10|", "|41286"), Kind::ignored},
    {"TokenLowerQ", withFp("q10|", "|41286"), Kind::ignored},
    {"TokenEmpty", withFp("|", "|41286"), Kind::ignored},
    {"TwoFields", withFp("Q10|", ""), Kind::ignored},
    {"OneField", "Q10", Kind::ignored},
    {"Empty", "", Kind::ignored},
    {"OnlyBars", "||", Kind::ignored},
    {"FingerprintEmpty", "Q10||41286", Kind::invalidFingerprint},
    {"FingerprintShort", "Q10|0123456789abcdef|41286", Kind::invalidFingerprint},
    {"FingerprintNotHex", "Q10|0123456789abcdef0123456789abcdef0123456z|41286", Kind::invalidFingerprint},
    {"FingerprintWithBlank", withFp("Q10| ", "|41286"), Kind::invalidFingerprint},
    {"OtherSeparator", withFp("Q10,", ",41286"), Kind::ignored},
    {"InvalidUtf8", withFp("Q10|", "|4128\xff"), Kind::undecodable},
    {"TruncatedUtf8", withFp("Q10|", "|\xe2\x82"), Kind::undecodable},
    {"OverlongUtf8", withFp("Q10\xc0\xbc|", "|41286"), Kind::undecodable},
};

// Test names come from ParseCase::name, so every name in the table must be unique and usable as a
// gtest identifier.
INSTANTIATE_TEST_SUITE_P(Table, AnnouncementParsing, testing::ValuesIn(kParseCases),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

TEST(AnnouncementPayload, PortAndExitForms)
{
    EXPECT_EQ(announcementPayload(QString::fromLatin1(kFp), 41286), withFp("Q10|", "|41286"));
    // With no port, the payload carries "exit" where the port would go.
    EXPECT_EQ(announcementPayload(QString::fromLatin1(kFp), std::nullopt), withFp("Q10|", "|exit"));
    // A port of 7 survives the round trip through announcementPayload and parseAnnouncement.
    EXPECT_EQ(parseAnnouncement(announcementPayload(QString::fromLatin1(kFp), 7)).port, 7);
}

TEST(MulticastInterfaceNames, PeerToPeerLinksAreNeverUsed)
{
    struct Case
    {
        const char* name;
        bool usable;
    };
    // "awdl" and "llw" names are rejected in either case. "xawdl", which has awdl only further in,
    // stays usable.
    const Case cases[] = {{"eth0", true}, {"wlan0", true}, {"en0", true}, {"awdl0", false},
        {"AWDL1", false}, {"llw0", false}, {"LLW2", false}, {"xawdl", true}, {"br0", true}};
    for (const Case& c : cases)
        EXPECT_EQ(isUsableInterfaceName(QString::fromLatin1(c.name)), c.usable) << c.name;
}

} // namespace
} // namespace couchwave
