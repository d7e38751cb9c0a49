#include "net/http_message_parser.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

struct Read
{
    QList<QByteArray> targets;
    QList<QByteArray> bodies;
    HttpMessageParser::Error error = HttpMessageParser::Error::None;
};

// Reads requests the way a server connection does: pieces fed as they arrive, each
// consumed until the parser stops, one message after another. A feed that consumes
// nothing of what it is given would stall the connection, which answers it with 400.
Read readInPieces(const QList<QByteArray>& pieces, HttpMessageParser::Limits limits = {})
{
    Read out;
    HttpMessageParser parser(HTTP_REQUEST, limits);
    for (QByteArray pending : pieces) {
        while (!pending.isEmpty()) {
            const qint64 used = parser.feed(pending.constData(), pending.size());
            pending.remove(0, used);
            if (parser.error() != HttpMessageParser::Error::None) {
                out.error = parser.error();
                return out;
            }
            if (parser.messageComplete()) {
                out.targets.append(parser.target());
                out.bodies.append(parser.body());
                parser.nextMessage();
                continue;
            }
            EXPECT_GT(used, 0) << "stalled at " << pending.left(20).toStdString();
            if (used == 0)
                return out;
        }
    }
    return out;
}

const QByteArray kTwoRequests = "POST /velkor/remote/hello HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello"
                                "GET /velkor/remote/info HTTP/1.1\r\nHost: a\r\n\r\n";

TEST(HttpMessageParser, RequestsSplitAtAnyByteReadAsWhole)
{
    const Read whole = readInPieces({kTwoRequests});
    ASSERT_EQ(whole.targets, (QList<QByteArray>{"/velkor/remote/hello", "/velkor/remote/info"}));
    ASSERT_EQ(whole.bodies, (QList<QByteArray>{"hello", ""}));
    // Among the splits, the one just before a head's last byte: the parser used to consume
    // nothing of a piece that begins with it.
    for (qsizetype at = 1; at < kTwoRequests.size(); ++at) {
        const Read split = readInPieces({kTwoRequests.left(at), kTwoRequests.mid(at)});
        EXPECT_EQ(split.targets, whole.targets) << "split at " << at;
        EXPECT_EQ(split.bodies, whole.bodies) << "split at " << at;
    }
}

TEST(HttpMessageParser, HeadLimitCountsEveryByteHoweverTheHeadArrives)
{
    const QByteArray head = "GET /velkor/remote/info HTTP/1.1\r\nX-Long: " + QByteArray(100, 'v') + "\r\n\r\n";
    QList<QByteArray> bytes;
    for (const char c : head)
        bytes.append(QByteArray(1, c));
    for (const auto& pieces : {QList<QByteArray>{head}, bytes}) {
        EXPECT_EQ(readInPieces(pieces, {head.size(), 64, 0}).targets, QList<QByteArray>{"/velkor/remote/info"});
        // All at once, the parser's own count missed most of a long header value.
        EXPECT_EQ(readInPieces(pieces, {head.size() - 1, 64, 0}).error, HttpMessageParser::Error::HeadTooLarge);
    }
}

// Query parameters are read from the query as it was sent, decoded only when asked for.
TEST(HttpRequestQuery, ReadsTheFirstParameterOfANameFullyDecoded)
{
    struct Case
    {
        const char* query;
        const char* name;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"pairId=0a1b&x=2", "pairId", QStringLiteral("0a1b")},
        {"x=2&pairId=first&pairId=second", "pairId", QStringLiteral("first")},
        {"deviceId=ab&announce", "announce", QString()},
        {"announce=&port=1", "announce", QString()},
        {"a=%41%20b+c%2B", "a", QStringLiteral("A b+c+")},
        {"pair%49d=encoded-name", "pairId", QStringLiteral("encoded-name")},
        {"n=%E3%83%AA%E3%83%93", "n", QStringLiteral("リビ")},
        {"&&a=1&", "a", QStringLiteral("1")},
        {"pairIdx=1&xpairId=2&pairid=3", "pairId", std::nullopt},
        {"", "pairId", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        HttpRequest request;
        request.query = c.query;
        EXPECT_EQ(request.queryValue(QString::fromLatin1(c.name)), c.value);
    }
}

} // namespace
} // namespace couchwave
