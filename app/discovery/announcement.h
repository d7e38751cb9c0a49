#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace couchwave {

// One UDP announcement as received: "Q10|{fingerprint}|{port}" or "Q10|{fingerprint}|exit".
struct Announcement
{
    enum class Kind {
        // Not an announcement of ours (wrong token, too few fields): dropped without a word.
        ignored,
        // The payload is not valid UTF-8.
        undecodable,
        exit,
        endpoint,
        // Our announcement, but the third field is no port 1..65535.
        invalidPort,
        // Our announcement, but the second field is not 40 hex digits.
        invalidFingerprint,
    };

    Kind kind = Kind::ignored;
    // As sent; compare it lower-cased. For an invalid one, the field as sent.
    QString fingerprint;
    int port = 0;
    // The third field as sent, for the log line of an invalid port.
    QString portText;
};

// The protocol token every announcement starts with.
inline constexpr char kAnnouncementToken[] = "Q10";

// Strict: fields after the third are ignored, but the fingerprint must be 40 hex digits
// (an empty or odd one would otherwise start a handshake that expects nothing) and the
// port plain decimal digits.
Announcement parseAnnouncement(const QByteArray& payload);

// The datagram this device sends: its API port, or "exit" when `port` is none.
QByteArray announcementPayload(const QString& fingerprint, std::optional<int> port);

// True for 40 hex digits in either case.
bool isFingerprintText(const QString& text);

} // namespace couchwave
