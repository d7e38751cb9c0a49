#pragma once

#include "net/http_message.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace couchwave {

// A peer's answer. `data` is the decoded body: the JSON value when the content type is
// JSON and the body parses, else the body as text.
struct ApiResponse
{
    int status = 0;
    HttpHeaders headers;   // names in lower case
    QByteArray contentType;
    QByteArray body;
    QJsonValue data;
    // The certificate fingerprint of the connection that carried this very answer, so a
    // caller can check who answered without consulting a table other requests also write.
    QString peerFingerprint;
};

// How a client request failed. A status outside 200..299 fails too, carrying the answer.
class RequestError : public std::exception
{
public:
    enum class Kind {
        ConnectTimeout,     // connecting (TCP and TLS, or waiting for a pooled slot) took too long
        SendTimeout,        // the request was not taken within the send limit
        ReceiveTimeout,     // the answer did not arrive within the receive limit
        ConnectionError,    // refused, reset or closed before an answer
        CertificateRefused, // the peer's certificate is not the one expected
        TlsError,           // the TLS handshake failed otherwise
        BadResponse,        // the answer was not readable HTTP
        Cancelled,          // the client went away
        Status,             // answered, with a status outside 200..299
    };

    RequestError(Kind kind, QString description, std::optional<ApiResponse> answer = std::nullopt);

    Kind kind() const { return m_kind; }
    const QString& description() const { return m_description; }
    const std::optional<ApiResponse>& answer() const { return m_answer; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_description;
    std::optional<ApiResponse> m_answer;
    std::string m_what;
};

// The error code of a failed request: "network-error", "malformed", ..., or the code the
// peer sent.
QString classifyRequestError(const RequestError& error);

// The text shown for a failure: "[403] No permission for mute", "[500/nativeMediaFailed] ...",
// or the error's own description.
QString formatRequestError(const std::exception& error);

// The text of a caught failure: formatRequestError's for an exception, "Unknown error" for
// anything else.
QString errorText(const std::exception_ptr& error);

} // namespace couchwave
