/*
 * Parses and builds the discovery datagrams: UTF-8 text split on '|' into a first field starting
 * with 'Q', a 40-digit hexadecimal fingerprint, and either a port or the word "exit".
 * parseAnnouncement sorts a payload into the Announcement kinds, filling fingerprint and portText
 * as far as it got; announcementPayload writes the same form from a fingerprint and an optional
 * port.
 */
#include "discovery/announcement.h"

#include <QStringDecoder>
#include <QStringList>

namespace couchwave {

namespace {

constexpr qsizetype kFingerprintLength = 40;
constexpr int kMaxPort = 65'535;
// Five digits hold every port; longer runs of digits are refused before converting.
constexpr qsizetype kMaxPortDigits = 5;

std::optional<int> parsePort(const QString& text)
{
    // The length is checked before toInt so a long digit run cannot overflow; "65536" passes this
    // test and is refused by the range check.
    if (text.isEmpty() || text.size() > kMaxPortDigits)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int port = text.toInt();
    if (port < 1 || port > kMaxPort)
        return std::nullopt;
    return port;
}

} // namespace

bool isFingerprintText(const QString& text)
{
    if (text.size() != kFingerprintLength)
        return false;
    for (const QChar c : text) {
        // Upper- and lower-case hex digits are both accepted.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

Announcement parseAnnouncement(const QByteArray& payload)
{
    Announcement out;
    // Stateless decoding plus hasError turns any malformed byte sequence into Kind::undecodable
    // rather than a text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(payload);
    if (decoder.hasError()) {
        out.kind = Announcement::Kind::undecodable;
        return out;
    }
    const QStringList fields = text.split(u'|');
    // Fewer than three fields, or a wrong first field, return `out` with its default kind; fields
    // after the third are ignored.
    if (fields.size() < 3 || !fields[0].startsWith(u'Q'))
        return out;
    // Stored before it is checked, so a caller sees the rejected text as well.
    out.fingerprint = fields[1];
    if (!isFingerprintText(fields[1])) {
        out.kind = Announcement::Kind::invalidFingerprint;
        return out;
    }
    out.portText = fields[2];
    if (fields[2] == u"exit") {
        out.kind = Announcement::Kind::exit;
        return out;
    }
    if (const std::optional<int> port = parsePort(fields[2])) {
        out.kind = Announcement::Kind::endpoint;
        out.port = *port;
        return out;
    }
    out.kind = Announcement::Kind::invalidPort;
    return out;
}

QByteArray announcementPayload(const QString& fingerprint, std::optional<int> port)
{
    // No port writes "exit", which parseAnnouncement reads back as Kind::exit.
    const QString last = port ? QString::number(*port) : QStringLiteral("exit");
    return (QLatin1String(kAnnouncementToken) + u'|' + fingerprint + u'|' + last).toUtf8();
}

} // namespace couchwave
