/*
 * Turns a failed client request into a short error code and a display text. Both read the answer's
 * decoded body the same way: a JSON object's string "message" and "code", or a plain string taken
 * as the message. classifyRequestError prefers the peer's own code, then known message texts, then
 * the HTTP status. formatRequestError puts the status and code in front of the message, and
 * errorText rethrows a captured exception to reach it.
 */
#include "net/request_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace couchwave {

namespace {

struct MessageAndCode
{
    std::optional<QString> message;
    std::optional<QString> code;
};

// A field that is present but not a string stays empty, so a numeric code falls through to the
// message and status checks.
MessageAndCode readBody(const QJsonValue& data)
{
    MessageAndCode out;
    if (data.isObject()) {
        const QJsonObject object = data.toObject();
        if (object.value(QLatin1String("message")).isString())
            out.message = object.value(QLatin1String("message")).toString();
        if (object.value(QLatin1String("code")).isString())
            out.code = object.value(QLatin1String("code")).toString();
    } else if (data.isString()) {
        out.message = data.toString();
    }
    return out;
}

} // namespace

RequestError::RequestError(Kind kind, QString description, std::optional<ApiResponse> answer)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_answer(std::move(answer))
    , m_what(m_description.toStdString())
{
}

QString classifyRequestError(const RequestError& error)
{
    using Kind = RequestError::Kind;
    // With no answer, only the timeout and connection kinds count as network failures; a refused
    // certificate, a TLS failure, a bad response or a cancellation gives request-failed.
    if (!error.answer()) {
        switch (error.kind()) {
        case Kind::ConnectTimeout:
        case Kind::SendTimeout:
        case Kind::ReceiveTimeout:
        case Kind::ConnectionError:
            return QStringLiteral("network-error");
        default:
            return QStringLiteral("request-failed");
        }
    }
    const ApiResponse& answer = *error.answer();
    const auto [message, code] = readBody(answer.data);
    // An empty code is ignored, so {"code":"","message":"Unpaired devices"} still yields unpaired.
    if (code && !code->isEmpty())
        return *code;
    if (message) {
        const QString& m = *message;
        if (m == QLatin1String("Request body malformed"))
            return QStringLiteral("malformed");
        if (m == QLatin1String("Media action mismatch"))
            return QStringLiteral("action-mismatch");
        if (m == QLatin1String("Unpaired devices"))
            return QStringLiteral("unpaired");
        if (m == QLatin1String("Only http/https URLs are allowed"))
            return QStringLiteral("invalid-url");
        if (m == QLatin1String("File not available"))
            return QStringLiteral("invalid-file");
        // The prefix, substring and suffix checks run in this order, so "Too many requests failed"
        // gives rate-limit, not server-error.
        if (m.startsWith(QLatin1String("No permission")))
            return QStringLiteral("no-permission");
        if (m.startsWith(QLatin1String("Too many")))
            return QStringLiteral("rate-limit");
        if (m.contains(QLatin1String("not supported")))
            return QStringLiteral("unsupported");
        if (m.endsWith(QLatin1String("failed")))
            return QStringLiteral("server-error");
    }
    // Reached when the body names no usable code and no known message; 401 maps to unpaired like
    // the matching message.
    switch (answer.status) {
    case 400: return QStringLiteral("bad-request");
    case 401: return QStringLiteral("unpaired");
    case 403: return QStringLiteral("no-permission");
    case 429: return QStringLiteral("rate-limit");
    case 500: return QStringLiteral("server-error");
    case 501: return QStringLiteral("unsupported");
    default: return QStringLiteral("request-failed");
    }
}

QString errorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the way to get at the stored exception's type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return formatRequestError(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString formatRequestError(const std::exception& error)
{
    const auto* request = dynamic_cast<const RequestError*>(&error);
    if (request == nullptr)
        return QString::fromUtf8(error.what());
    if (!request->answer())
        return request->description();
    const ApiResponse& answer = *request->answer();
    QString text;
    std::optional<QString> code;
    if (answer.data.isObject()) {
        const QJsonObject object = answer.data.toObject();
        const QJsonValue shown = object.value(QLatin1String("message"));
        // A missing or null message shows the whole object as compact JSON; a non-string message
        // such as 42 is wrapped as {"v":42}, serialised, and mid(5).chopped(1) strips {"v": and }
        // to leave 42.
        if (shown.isUndefined() || shown.isNull())
            text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        else if (shown.isString())
            text = shown.toString();
        else
            text = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), shown}})
                                         .toJson(QJsonDocument::Compact)).mid(5).chopped(1);
        if (object.value(QLatin1String("code")).isString())
            code = object.value(QLatin1String("code")).toString();
    } else if (answer.data.isString()) {
        text = answer.data.toString();
    } else {
        // Neither an object nor a string: the raw body bytes are shown as UTF-8.
        text = QString::fromUtf8(answer.body);
    }
    // E.g. status 429 with no code gives "[429] Too many requests".
    const QString head = code ? QString::number(answer.status) + QLatin1Char('/') + *code
                              : QString::number(answer.status);
    return QLatin1Char('[') + head + QLatin1String("] ") + text;
}

} // namespace couchwave
