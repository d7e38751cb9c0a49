#include "protocol/api_answers.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <stdexcept>

namespace couchwave {

namespace {
QByteArray encodeCompact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

HttpResponse jsonResponse(int status, const QJsonObject& body)
{
    return HttpResponse::json(status, encodeCompact(body));
}

HttpResponse jsonResponse(int status, const QString& message, const std::optional<QString>& code)
{
    // Written by hand so that "message" comes before "code" (QJsonObject sorts its keys).
    QByteArray text = encodeCompact(QJsonObject{{QStringLiteral("message"), message}});
    if (code) {
        const QByteArray codePart = encodeCompact(QJsonObject{{QStringLiteral("code"), *code}});
        text.chop(1);
        text += ',' + codePart.mid(1);
    }
    return HttpResponse::json(status, text);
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
    if (request.body.tooLarge || request.body.bytes.size() > kRequestBodyLimit)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(request.body.bytes);
    if (decoder.hasError())
        throw std::runtime_error("Request body is not valid UTF-8");
    return text;
}

} // namespace couchwave
