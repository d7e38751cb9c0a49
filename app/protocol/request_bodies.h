#pragma once

#include "core/decode_error.h"
#include "core/record.h"
#include "protocol/api_answers.h"

#include <QString>

#include <optional>

namespace couchwave {

// The answers every route gives for a body it cannot take.
inline HttpResponse bodyTooLargeResponse()
{
    return jsonResponse(413, QStringLiteral("Request body too large"));
}
inline HttpResponse bodyMalformedResponse()
{
    return jsonResponse(400, QStringLiteral("Request body malformed"));
}

// The body read as the route's record: a JSON object of that record's shape, or none
// (not JSON, not an object, a missing required field or a value of the wrong type).
template<typename R>
std::optional<R> decodeBody(const QString& text)
{
    try {
        return fromJsonText<R>(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

} // namespace couchwave
