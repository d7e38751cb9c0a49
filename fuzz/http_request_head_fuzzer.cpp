// The bytes a client sends on one connection, read the way the server's connections read
// them: fed as they arrive, one request at a time, the next one after an answer with
// keep-alive.
//
// Input: one byte of set-up, then the stream. Bit 0 of the set-up asks for small limits
// (from the next three bytes), so the fuzzer reaches every limit's edge quickly; the other
// bits give the size of the pieces the stream arrives in (0: all at once). Every stream is
// read twice, in pieces and all at once, and both readings must agree.
#include "net/http_message_parser.h"
#include "fuzz_support.h"

#include <algorithm>

using namespace couchwave;
using couchwave::fuzz::check;

namespace {

struct Message
{
    QByteArray method;
    QByteArray target;
    HttpHeaders headers;
    QByteArray body;
    bool bodyTooLarge = false;
    bool keepAlive = false;
    bool operator==(const Message&) const = default;
};

// How a connection ends: what the server answers before closing, if anything.
enum class Ending { streamEnd, headTooLarge, malformed, bodyTooLarge, closeAfterAnswer };

struct Reading
{
    QList<Message> messages;
    Ending ending = Ending::streamEnd;

    // A head both too large and malformed may be refused for either, depending on which
    // the parser meets first: where the pieces end decides that.
    bool agreesWith(const Reading& other) const
    {
        const auto refused = [](Ending e) { return e == Ending::headTooLarge || e == Ending::malformed; };
        return messages == other.messages
            && (ending == other.ending || (refused(ending) && refused(other.ending)));
    }
};

// For the report of a disagreement.
void describe(const char* label, const Reading& reading)
{
    std::fprintf(stderr, "%s: ending %d\n", label, int(reading.ending));
    for (const Message& m : reading.messages)
        std::fprintf(stderr, "  %s %s, %d headers, body %d bytes%s%s\n", m.method.constData(), m.target.constData(),
            int(m.headers.size()), int(m.body.size()), m.bodyTooLarge ? ", too large" : "",
            m.keepAlive ? ", keep-alive" : "");
}

void checkHead(const HttpMessageParser& parser, const HttpMessageParser::Limits& limits)
{
    check(parser.headers().size() <= limits.maxHeaders, "a head has at most maxHeaders headers");
    qint64 bytes = parser.target().size();
    for (const auto& [name, value] : parser.headers()) {
        check(name == name.toLower(), "header names are lower case");
        bytes += name.size() + value.size();
    }
    check(bytes <= limits.maxHeadBytes, "a head holds at most maxHeadBytes");
    check(!parser.method().isEmpty(), "a request head has a method");

    // Routes read their parameters from the query as sent. A decoded value comes from the
    // query's own bytes: at most three bytes of UTF-8 (a replacement character) for each.
    HttpRequest request;
    const qsizetype mark = parser.target().indexOf('?');
    request.query = mark < 0 ? QByteArray() : parser.target().sliced(mark + 1);
    for (const QStringView name : {QStringView(u"pairId"), QStringView(u"announce"), QStringView(u"p\u00e9")}) {
        if (const auto value = request.queryValue(name))
            check(value->toUtf8().size() <= request.query.size() * 3, "a decoded parameter comes from its query");
    }
}

Reading read(const QByteArray& stream, qsizetype piece, const HttpMessageParser::Limits& limits)
{
    Reading out;
    HttpMessageParser parser(HTTP_REQUEST, limits);
    qsizetype next = 0;
    QByteArray pending;
    for (;;) {
        if (pending.isEmpty()) {
            if (next == stream.size()) {
                parser.feedEnd();
                if (parser.error() != HttpMessageParser::Error::None)
                    out.ending = Ending::malformed;
                return out;
            }
            const qsizetype size = piece == 0 ? stream.size() - next : std::min(piece, stream.size() - next);
            pending = stream.mid(next, size);
            next += size;
        }
        const qint64 used = parser.feed(pending.constData(), pending.size());
        check(used >= 0 && used <= pending.size(), "the parser consumes at most what it is given");
        pending.remove(0, used);
        if (parser.error() == HttpMessageParser::Error::HeadTooLarge) {
            out.ending = Ending::headTooLarge;
            return out;
        }
        if (parser.error() != HttpMessageParser::Error::None) {
            out.ending = Ending::malformed;
            return out;
        }
        if (parser.headComplete())
            checkHead(parser, limits);
        check(parser.body().size() <= limits.maxBodyBytes, "a body holds at most maxBodyBytes");
        if (parser.bodyTooLarge() || parser.messageComplete()) {
            check(parser.headComplete(), "a message is handed on only after its head");
            out.messages.append({parser.method(), parser.target(), parser.headers(),
                parser.bodyTooLarge() ? QByteArray() : parser.body(), parser.bodyTooLarge(), parser.keepAlive()});
            if (parser.bodyTooLarge()) {
                out.ending = Ending::bodyTooLarge;
                return out;
            }
            if (!parser.keepAlive()) {
                out.ending = Ending::closeAfterAnswer;
                return out;
            }
            parser.nextMessage();
            continue;
        }
        // The server takes a feed that consumes nothing for a stalled request (400).
        check(used > 0, "a feed of bytes consumes some");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t setup = data[0];
    HttpMessageParser::Limits limits;
    qsizetype offset = 1;
    if ((setup & 1) && size >= 4) {
        limits.maxHeadBytes = qint64(data[1]) * 8;
        limits.maxHeaders = data[2] % 17;
        limits.maxBodyBytes = qint64(data[3]) * 8;
        offset = 4;
    }
    const QByteArray stream = fuzz::bytesOf(data + offset, size - size_t(offset));
    const qsizetype piece = setup >> 1;
    const Reading whole = read(stream, 0, limits);
    if (piece != 0) {
        const Reading pieces = read(stream, piece, limits);
        if (!pieces.agreesWith(whole)) {
            describe("all at once", whole);
            describe("in pieces", pieces);
        }
        check(pieces.agreesWith(whole), "a stream reads the same in pieces as all at once");
    }
    return 0;
}
