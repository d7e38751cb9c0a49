#pragma once

#include "net/http_message.h"

#include <QJsonObject>

#include <optional>

namespace couchwave {

// A JSON answer with content-type "application/json". A body that is already encoded
// (a record's ordered writer) goes through HttpResponse::json.
HttpResponse jsonResponse(int status, const QJsonObject& body);
// The error body {"message": ..., "code": ...}, the code only when given.
HttpResponse jsonResponse(int status, const QString& message, const std::optional<QString>& code = std::nullopt);
// The empty body {}.
HttpResponse jsonResponse(int status);

// The caller's IP address as the connection reports it (no forwarding header counts).
QString clientAddress(const HttpRequest& request);

// The body as text, or none when it is larger than the body limit. A body that is not valid
// UTF-8 throws, and the server answers it as an internal error.
std::optional<QString> readRequestBody(const HttpRequest& request);

} // namespace couchwave
