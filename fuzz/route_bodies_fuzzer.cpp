// The body of a POST to any route, decoded the way that route decodes it.
//
// Input: one byte that picks the route, then the body. For media/{action} the byte after
// it gives the length of the action segment of the path, which follows before the body.
#include "core/media_records.h"
#include "discovery/probe_client.h"
#include "protocol/api_answers.h"
#include "protocol/request_bodies.h"
#include "protocol/url_launcher.h"
#include "fuzz_support.h"

using namespace couchwave;
using couchwave::fuzz::check;

namespace {

enum class Route { hello, pair, mediaAction, openUrl, openFile, count };

// What the route reads, or none for a body it refuses: one over the limit (413), or one
// that is not UTF-8 (500 from the server layer).
std::optional<QString> bodyText(const QByteArray& bytes)
{
    HttpRequest request;
    request.body.bytes = bytes;
    try {
        const std::optional<QString> text = readRequestBody(request);
        check(text.has_value() == (bytes.size() <= kRequestBodyLimit), "a body is read up to the limit");
        return text;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// A decoded body, written the way this device writes records (a text that is no valid
// UTF-16, a lone surrogate, is written with a replacement), reads back as written.
template<typename R>
std::optional<R> decodeAndCheck(const QString& text)
{
    const std::optional<R> decoded = decodeBody<R>(text);
    if (decoded) {
        const QByteArray written = toJsonBytes(*decoded);
        const std::optional<R> again = decodeBody<R>(QString::fromUtf8(written));
        check(again && toJsonBytes(*again) == written, "a decoded body reads back as it is written");
    }
    return decoded;
}

void helloOrPair(const RegisterDto& dto)
{
    isCompatibleVersion(dto.version);
    deviceFromRegisterDto(dto, QStringLiteral("192.0.2.1"), dto.port.value_or(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::silenceQtMessages();
    if (size < 1)
        return 0;
    const auto route = Route(data[0] % uint8_t(Route::count));
    QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    QString action;
    if (route == Route::mediaAction && !rest.isEmpty()) {
        const qsizetype length = std::min(qsizetype(quint8(rest[0])), rest.size() - 1);
        action = QString::fromUtf8(rest.mid(1, length));
        rest = rest.mid(1 + length);
    }
    const std::optional<QString> text = bodyText(rest);
    if (!text)
        return 0;
    switch (route) {
    case Route::hello:
        if (const auto dto = decodeAndCheck<RegisterDto>(*text))
            helloOrPair(*dto);
        break;
    case Route::pair:
        if (const auto dto = decodeAndCheck<PairDto>(*text))
            helloOrPair(dto->info);
        break;
    case Route::mediaAction:
        if (const auto dto = decodeAndCheck<MediaActionDto>(*text)) {
            const std::optional<MediaAction> matched = mediaActionFromWireName(action);
            if (matched)
                check(wireName(*matched) == action, "an action segment names its action");
        }
        break;
    case Route::openUrl:
        if (const auto dto = decodeAndCheck<OpenUrlDto>(*text)) {
            if (const std::optional<QUrl> url = parseAllowedUrl(dto->url)) {
                check(url->scheme() == u"http" || url->scheme() == u"https", "only http and https URLs open");
                check(!url->host().isEmpty(), "an opened URL has a host");
            }
        }
        break;
    case Route::openFile:
        decodeAndCheck<OpenFileDto>(*text);
        break;
    case Route::count:
        break;
    }
    return 0;
}
