/*
 * Builds the JSON answers that request handlers return, and reads request bodies as text within
 * the body limit.
 */
#include "protocol/api_answers.h"

#include "core/json_writer.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <stdexcept>

namespace couchwave {

HttpResponse jsonResponse(int status, const QJsonObject& body)
{
    return HttpResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpResponse jsonResponse(int status, const QString& message, const std::optional<QString>& code)
{
    JsonWriter writer;
    // JsonWriter keeps keys in the order written, so "message" precedes "code".
    writer.beginObject().key(u"message").string(message);
    if (code)
        writer.key(u"code").string(*code);
    return HttpResponse::json(status, writer.endObject().bytes());
}

HttpResponse jsonResponse(int status)
{
    return HttpResponse::json(status, QByteArrayLiteral("{}"));
}

QString clientAddress(const HttpRequest& request)
{
    return request.peerAddress.toString();
}

std::optional<QString> readRequestBody(const HttpRequest& request)
{
    // The reader's overflow flag and the size check both give none; a body of exactly
    // kRequestBodyLimit bytes still passes.
    if (request.body.tooLarge || request.body.bytes.size() > kRequestBodyLimit)
        return std::nullopt;
    // Stateless decoding sees the whole body in one call, so a sequence cut off at the end counts
    // as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(request.body.bytes);
    if (decoder.hasError())
        throw std::runtime_error("Request body is not valid UTF-8");
    return text;
}

} // namespace couchwave
