#include "net/http_message.h"

#include <http_parser.h>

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

QByteArray HttpResponse::serialize(bool keepAlive, bool withBody) const
{
    QByteArray out;
    out.reserve(128 + (withBody ? body.size() : 0));
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (withBody)
        out += body;
    return out;
}

QByteArray httpReasonPhrase(int status)
{
    const char* phrase = http_status_str(static_cast<enum http_status>(status));
    // http_status_str answers "<unknown>" for codes it does not know.
    if (phrase == nullptr || phrase[0] == '<')
        return QByteArrayLiteral("Status");
    return QByteArray(phrase);
}

} // namespace couchwave
