#include "net/http_message_parser.h"

namespace couchwave {

namespace {
HttpMessageParser* self(http_parser* parser)
{
    return static_cast<HttpMessageParser*>(parser->data);
}
} // namespace

HttpMessageParser::HttpMessageParser(http_parser_type type, Limits limits)
    : m_limits(limits)
{
    http_parser_init(&m_parser, type);
    m_parser.data = this;
    http_parser_settings_init(&m_settings);
    m_settings.on_message_begin = &HttpMessageParser::onMessageBegin;
    m_settings.on_url = &HttpMessageParser::onUrl;
    m_settings.on_header_field = &HttpMessageParser::onHeaderField;
    m_settings.on_header_value = &HttpMessageParser::onHeaderValue;
    m_settings.on_headers_complete = &HttpMessageParser::onHeadersComplete;
    m_settings.on_body = &HttpMessageParser::onBody;
    m_settings.on_message_complete = &HttpMessageParser::onMessageComplete;
}

qint64 HttpMessageParser::feed(const char* data, qint64 size)
{
    if (m_error != Error::None || m_messageComplete || m_bodyTooLarge || size <= 0)
        return 0;
    if (HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED)
        http_parser_pause(&m_parser, 0);
    const bool headWasComplete = m_headComplete;
    size_t parsed = http_parser_execute(&m_parser, &m_settings, data, size_t(size));
    // The parser stops at the end of a head, just before the head's last byte, so all it
    // read before belongs to the head. Counted here, the limit holds however the head
    // arrives; the parser's own count depends on where the pieces end.
    if (!headWasComplete)
        m_headRawBytes += qint64(parsed) + (m_headComplete ? 1 : 0);
    // It stops before the head's last byte and reads it again when resumed. When that
    // byte is the first one given, it is read now: a feed that completes a head always
    // makes progress, so a head split just before its last byte is not taken for a
    // stalled one.
    if (parsed == 0 && m_headComplete && !headWasComplete && HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED) {
        http_parser_pause(&m_parser, 0);
        parsed = http_parser_execute(&m_parser, &m_settings, data, 1);
    }
    const auto err = HTTP_PARSER_ERRNO(&m_parser);
    if (m_error == Error::None && err != HPE_OK && err != HPE_PAUSED)
        m_error = err == HPE_HEADER_OVERFLOW ? Error::HeadTooLarge : Error::Malformed;
    if (m_error == Error::None && !headWasComplete && headOverLimit())
        m_error = Error::HeadTooLarge;
    if (m_parser.upgrade && m_error == Error::None) {
        // Protocol switches are not spoken here.
        m_error = Error::Malformed;
    }
    return qint64(parsed);
}

void HttpMessageParser::feedEnd()
{
    if (m_error != Error::None || m_messageComplete)
        return;
    if (HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED)
        http_parser_pause(&m_parser, 0);
    http_parser_execute(&m_parser, &m_settings, nullptr, 0);
    if (!m_messageComplete && m_begun)
        m_error = Error::Malformed;
}

std::optional<QByteArray> HttpMessageParser::header(QByteArrayView name) const
{
    for (const auto& [key, value] : m_headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

void HttpMessageParser::nextMessage()
{
    m_begun = m_headComplete = m_headReported = m_messageComplete = false;
    m_bodyTooLarge = m_keepAlive = m_lastWasValue = false;
    m_headBytes = 0;
    m_headRawBytes = 0;
    m_method.clear();
    m_url.clear();
    m_status = 0;
    m_headers.clear();
    m_body.clear();
    if (HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED)
        http_parser_pause(&m_parser, 0);
}

bool HttpMessageParser::headOverLimit() const
{
    return m_headRawBytes > m_limits.maxHeadBytes || m_headBytes > m_limits.maxHeadBytes;
}

int HttpMessageParser::onMessageBegin(http_parser* parser)
{
    self(parser)->m_begun = true;
    return 0;
}

int HttpMessageParser::onUrl(http_parser* parser, const char* at, size_t length)
{
    auto* me = self(parser);
    me->m_headBytes += qint64(length);
    me->m_url.append(at, qsizetype(length));
    if (me->headOverLimit()) {
        me->m_error = Error::HeadTooLarge;
        return 1;
    }
    return 0;
}

int HttpMessageParser::onHeaderField(http_parser* parser, const char* at, size_t length)
{
    auto* me = self(parser);
    me->m_headBytes += qint64(length);
    if (me->m_headers.isEmpty() || me->m_lastWasValue) {
        if (me->m_headers.size() >= me->m_limits.maxHeaders) {
            me->m_error = Error::HeadTooLarge;
            return 1;
        }
        me->m_headers.append(QPair<QByteArray, QByteArray>());
    }
    me->m_lastWasValue = false;
    QByteArray& name = me->m_headers.last().first;
    const qsizetype from = name.size();
    name.append(at, qsizetype(length));
    for (char* c = name.data() + from, *end = name.data() + name.size(); c != end; ++c)
        *c = (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
    if (me->headOverLimit()) {
        me->m_error = Error::HeadTooLarge;
        return 1;
    }
    return 0;
}

int HttpMessageParser::onHeaderValue(http_parser* parser, const char* at, size_t length)
{
    auto* me = self(parser);
    me->m_headBytes += qint64(length);
    me->m_lastWasValue = true;
    me->m_headers.last().second.append(at, qsizetype(length));
    if (me->headOverLimit()) {
        me->m_error = Error::HeadTooLarge;
        return 1;
    }
    return 0;
}

int HttpMessageParser::onHeadersComplete(http_parser* parser)
{
    auto* me = self(parser);
    if (me->headOverLimit()) {
        me->m_error = Error::HeadTooLarge;
        return -1;
    }
    me->m_headComplete = true;
    me->m_keepAlive = http_should_keep_alive(parser) != 0;
    if (parser->type == HTTP_REQUEST)
        // The parser's own static text: shared, not copied.
        me->m_method = QByteArray::fromRawData(http_method_str(static_cast<enum http_method>(parser->method)),
                                                qstrlen(http_method_str(static_cast<enum http_method>(parser->method))));
    else
        me->m_status = int(parser->status_code);
    const bool declared = (parser->flags & F_CONTENTLENGTH) != 0;
    if (declared && qint64(parser->content_length) > me->m_limits.maxBodyBytes && !me->m_skipBody)
        me->m_bodyTooLarge = true;
    http_parser_pause(parser, 1);
    // 1 tells the parser that this message has no body (a response to HEAD).
    return me->m_skipBody ? 1 : 0;
}

int HttpMessageParser::onBody(http_parser* parser, const char* at, size_t length)
{
    auto* me = self(parser);
    if (me->m_body.size() + qint64(length) > me->m_limits.maxBodyBytes) {
        me->m_bodyTooLarge = true;
        me->m_body.clear();
        http_parser_pause(parser, 1);
        return 0;
    }
    me->m_body.append(at, qsizetype(length));
    return 0;
}

int HttpMessageParser::onMessageComplete(http_parser* parser)
{
    auto* me = self(parser);
    me->m_messageComplete = true;
    http_parser_pause(parser, 1);
    return 0;
}

} // namespace couchwave
