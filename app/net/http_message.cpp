/*
 * Supports requests and responses as the route layer sees them. It looks up headers by their exact
 * lower-case name, decodes query parameters only when asked, and builds text or JSON responses. It
 * serializes a response into a single HTTP/1.1 buffer whose reason phrase comes from http_parser's
 * status table.
 */
#include "net/http_message.h"

#include <http_parser.h>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace couchwave {

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    // Names are compared byte for byte, so a caller must pass the lower-case name; a repeated
    // header yields its first value.
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QString percentDecodedText(QByteArrayView encoded)
{
    // Text without '%' skips the decoding pass and its copy.
    if (!encoded.contains('%'))
        return QString::fromUtf8(encoded);
    return QString::fromUtf8(QByteArray::fromRawData(encoded.data(), encoded.size()).percentDecoded());
}

namespace {

bool componentIs(QByteArrayView encoded, QStringView name)
{
    // Plain ASCII names compare without decoding; anything else is decoded first.
    if (!encoded.contains('%') && std::all_of(encoded.begin(), encoded.end(), [](char c) { return uchar(c) < 0x80; }))
        return QLatin1StringView(encoded) == name;
    return percentDecodedText(encoded) == name;
}

} // namespace

std::optional<QString> HttpRequest::queryValue(QStringView name) const
{
    const QByteArrayView all(query);
    qsizetype from = 0;
    // The loop runs while from ≤ size, so the last item is visited. For "a=1&&b=", the items are
    // "a=1", then "" (skipped), then "b=", where b is present and empty. After the last item, from
    // is size + 1 and the loop ends.
    while (from <= all.size()) {
        qsizetype end = all.indexOf('&', from);
        if (end < 0)
            end = all.size();
        const QByteArrayView item = all.sliced(from, end - from);
        from = end + 1;
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        // A key without '=' is the whole item, and its value is an empty string rather than none.
        const QByteArrayView key = equals < 0 ? item : item.first(equals);
        if (componentIs(key, name))
            return equals < 0 ? QString() : percentDecodedText(item.sliced(equals + 1));
    }
    return std::nullopt;
}

HttpResponse HttpResponse::plainText(int status, const QString& text)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), text.toUtf8()};
}

HttpResponse HttpResponse::json(int status, QByteArray jsonText)
{
    return {status, QByteArrayLiteral("application/json"), std::move(jsonText)};
}

namespace {

QByteArrayView reasonPhrase(int status)
{
    const char* phrase = http_status_str(static_cast<enum http_status>(status));
    // http_status_str answers "<unknown>" for codes it does not know.
    if (phrase == nullptr || phrase[0] == '<')
        return "Status";
    return phrase;
}

void appendNumber(QByteArray& out, qint64 number)
{
    // 24 bytes hold any qint64: at most 19 digits and a sign.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(digits, end - digits);
}

} // namespace

QByteArray HttpResponse::serialize(bool keepAlive, bool withBody) const
{
    // Head and body in one buffer, built without temporaries: the answer leaves in one write.
    QByteArray out;
    // The 128 bytes cover the status line and the fixed header texts, so appending seldom
    // reallocates.
    out.reserve(128 + contentType.size() + (withBody ? body.size() : 0));
    out.append("HTTP/1.1 ");
    appendNumber(out, status);
    out.append(' ').append(reasonPhrase(status)).append("\r\n");
    if (!contentType.isEmpty())
        out.append("Content-Type: ").append(contentType).append("\r\n");
    out.append("Content-Length: ");
    // The length is the body's real size even when withBody is false, so a HEAD answer announces
    // what a GET would send.
    appendNumber(out, body.size());
    out.append(keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    if (withBody)
        out.append(body);
    return out;
}

QByteArray httpReasonPhrase(int status)
{
    return reasonPhrase(status).toByteArray();
}

} // namespace couchwave
