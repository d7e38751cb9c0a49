#include "net/http_message.h"

#include <http_parser.h>

#include <charconv>
#include <iterator>

namespace couchwave {

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> HttpRequest::queryValue(const QString& name) const
{
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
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
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(digits, end - digits);
}

} // namespace

QByteArray HttpResponse::serialize(bool keepAlive, bool withBody) const
{
    // Head and body in one buffer, built without temporaries: the answer leaves in one write.
    QByteArray out;
    out.reserve(128 + contentType.size() + (withBody ? body.size() : 0));
    out.append("HTTP/1.1 ");
    appendNumber(out, status);
    out.append(' ').append(reasonPhrase(status)).append("\r\n");
    if (!contentType.isEmpty())
        out.append("Content-Type: ").append(contentType).append("\r\n");
    out.append("Content-Length: ");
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
