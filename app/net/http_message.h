#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace couchwave {

class ConnectionWatch;

// The largest request body a route is ever handed.
constexpr qint64 kRequestBodyLimit = 65'536;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Percent-encoded UTF-8 (a target's path or a query component) as text. Bytes without a
// '%' are taken as they are, without a decoding pass.
QString percentDecodedText(QByteArrayView encoded);

// A request body as the server layer read it: the bytes, or the fact that it is larger
// than kRequestBodyLimit (declared or read), in which case nothing more was read.
struct RequestBody
{
    QByteArray bytes;
    bool tooLarge = false;
};

// One parsed request, with what the connection knows of its caller.
struct HttpRequest
{
    QByteArray method;          // as sent, e.g. "GET"; HEAD requests reach GET routes
    QString path;               // without the query, percent-decoded
    QByteArray query;           // what follows '?' in the target, still percent-encoded
    QString pathParameter;      // the segment matched by a route's "{action}"
    HttpHeaders headers;        // names in lower case, in the order received
    RequestBody body;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    QString peerFingerprint;    // of the client certificate; empty when none was presented
    // Whether the connection closes before the answer; none for a request made without one.
    std::shared_ptr<const ConnectionWatch> connection;

    // The first header of that name (lower case), if any.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The first query parameter of that name, fully decoded, if present; a parameter
    // without "=" is present with an empty value. Decoded only when asked for: routes read
    // one or two parameters of a query, and most requests are answered without any.
    std::optional<QString> queryValue(QStringView name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    static HttpResponse plainText(int status, const QString& text);
    static HttpResponse json(int status, QByteArray jsonText);

    // The serialized response; `withBody` false gives the head only (for HEAD requests),
    // still announcing the body's length.
    QByteArray serialize(bool keepAlive, bool withBody = true) const;
};

// The standard reason phrase of a status code ("OK", "Not Found"...).
QByteArray httpReasonPhrase(int status);

} // namespace couchwave
