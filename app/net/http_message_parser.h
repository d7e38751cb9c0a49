#pragma once

#include "net/http_message.h"

#include <http_parser.h>

namespace couchwave {

// An incremental HTTP/1.1 parser over libhttp-parser for one direction of a connection
// (requests on the server, responses on the client). It stops after the head and after each
// message, so its owner can switch timers and answer one message at a time; bytes it did not
// consume stay with the owner.
class HttpMessageParser
{
public:
    struct Limits
    {
        qint64 maxHeadBytes = 16 * 1024;
        int maxHeaders = 64;
        qint64 maxBodyBytes = kRequestBodyLimit;
    };

    enum class Error { None, Malformed, HeadTooLarge };

    HttpMessageParser(http_parser_type type, Limits limits);
    HttpMessageParser(const HttpMessageParser&) = delete;
    HttpMessageParser& operator=(const HttpMessageParser&) = delete;

    // Parses from the bytes given; answers how many it consumed. It stops early once the
    // head is complete (the first time) and once the message is complete. Of bytes given
    // it consumes at least one, unless it stopped at an error, a complete message or a
    // body over the limit.
    qint64 feed(const char* data, qint64 size);
    // Tells the parser that the peer closed its side (ends a body delimited by the close).
    void feedEnd();

    // The response to be parsed answers a HEAD request: it has no body whatever it declares.
    void setSkipBody(bool skip) { m_skipBody = skip; }

    bool messageBegun() const { return m_begun; }
    bool headComplete() const { return m_headComplete; }
    bool messageComplete() const { return m_messageComplete; }
    Error error() const { return m_error; }
    // The body went past maxBodyBytes, by its declared length or while being read. Parsing
    // stops there: the rest of the body is never read.
    bool bodyTooLarge() const { return m_bodyTooLarge; }
    // Valid once the head is complete.
    bool keepAlive() const { return m_keepAlive; }

    QByteArray method() const { return m_method; }
    QByteArray target() const { return m_url; }
    int status() const { return m_status; }
    const HttpHeaders& headers() const { return m_headers; }
    const QByteArray& body() const { return m_body; }
    std::optional<QByteArray> header(QByteArrayView name) const;

    // Readies the parser for the next message on the same connection.
    void nextMessage();

private:
    static int onMessageBegin(http_parser* parser);
    static int onUrl(http_parser* parser, const char* at, size_t length);
    static int onHeaderField(http_parser* parser, const char* at, size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, size_t length);
    static int onHeadersComplete(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, size_t length);
    static int onMessageComplete(http_parser* parser);

    bool headOverLimit() const;

    http_parser m_parser{};
    http_parser_settings m_settings{};
    Limits m_limits;
    bool m_skipBody = false;

    bool m_begun = false;
    bool m_headComplete = false;
    bool m_headReported = false;
    bool m_messageComplete = false;
    bool m_bodyTooLarge = false;
    bool m_keepAlive = false;
    bool m_lastWasValue = false;
    Error m_error = Error::None;
    // Of the URL, header names and values as they arrive, and of the whole head so far.
    qint64 m_headBytes = 0;
    qint64 m_headRawBytes = 0;

    QByteArray m_method;
    QByteArray m_url;
    int m_status = 0;
    HttpHeaders m_headers;
    QByteArray m_body;
};

} // namespace couchwave
