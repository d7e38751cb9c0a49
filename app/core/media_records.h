#pragma once

#include "core/clock.h"
#include "core/enums.h"
#include "core/record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace couchwave {

// Body of "media/{action}". pairId is the receiver's id for its record of the sender.
struct MediaActionDto
{
    QString pairId;
    MediaAction action = MediaAction::playPause;
    // Sender's time, ms since the epoch.
    qint64 ts = 0;

    static constexpr std::string_view kRecordName = "MediaActionDto";
    static constexpr auto fields()
    {
        return std::tuple{
            required("pairId", &MediaActionDto::pairId),
            required("action", &MediaActionDto::action),
            required("ts", &MediaActionDto::ts),
        };
    }
    bool operator==(const MediaActionDto&) const = default;
};

// Body of "open-url".
struct OpenUrlDto
{
    QString pairId;
    QString url;
    qint64 ts = 0;

    static constexpr std::string_view kRecordName = "OpenUrlDto";
    static constexpr auto fields()
    {
        return std::tuple{
            required("pairId", &OpenUrlDto::pairId),
            required("url", &OpenUrlDto::url),
            required("ts", &OpenUrlDto::ts),
        };
    }
    bool operator==(const OpenUrlDto&) const = default;
};

// Body of "open-file"; fileId is a MediaFileDto id of the receiver's listing.
struct OpenFileDto
{
    QString pairId;
    QString fileId;
    qint64 ts = 0;

    static constexpr std::string_view kRecordName = "OpenFileDto";
    static constexpr auto fields()
    {
        return std::tuple{
            required("pairId", &OpenFileDto::pairId),
            required("fileId", &OpenFileDto::fileId),
            required("ts", &OpenFileDto::ts),
        };
    }
    bool operator==(const OpenFileDto&) const = default;
};

// One file of a device's media library.
struct MediaFileDto
{
    // Lower-case hex SHA-1 of the file's path in UTF-8.
    QString id;
    QString name;
    // Without the point, lower case.
    QString ext;
    std::optional<qint64> sizeBytes;
    // The media folder it was found under (its last path component).
    std::optional<QString> folderLabel;
    std::optional<qint64> modifiedMs;

    static constexpr std::string_view kRecordName = "MediaFileDto";
    static constexpr auto fields()
    {
        using R = MediaFileDto;
        return std::tuple{
            required("id", &R::id),
            required("name", &R::name),
            required("ext", &R::ext),
            withDefault("sizeBytes", &R::sizeBytes),
            withDefault("folderLabel", &R::folderLabel),
            withDefault("modifiedMs", &R::modifiedMs),
        };
    }
    bool operator==(const MediaFileDto&) const = default;
};

// Answer of "media/files", in the library's order.
struct MediaFileListDto
{
    QList<MediaFileDto> files;
    // The listing stopped at the library's limit.
    bool truncated = false;

    static constexpr std::string_view kRecordName = "MediaFileListDto";
    static constexpr auto fields()
    {
        return std::tuple{
            required("files", &MediaFileListDto::files),
            withDefault("truncated", &MediaFileListDto::truncated),
        };
    }
    bool operator==(const MediaFileListDto&) const = default;
};

// A machine's playback state at one moment, as "media/state" answers it. Its JSON form is
// its own: unknown values are left out rather than written as null, and reading never
// fails on a member, only on a value that is not an object. Like a reading, it has no
// value equality: every poll is news.
struct MediaState
{
    MediaPlaybackState playbackState = MediaPlaybackState::unknown;
    std::optional<bool> systemMuted;
    // 0 to 1.
    std::optional<double> systemVolume;
    // Time of the reading, ms since the epoch.
    qint64 ts = 0;

    // Throws DecodeError "Media state must be a JSON object" for anything but an object.
    // A member it cannot use reads as unknown, and a missing ts as the clock's now.
    static MediaState fromJson(const QJsonValue& value, const Clock& clock);
    // The host's answer: a map of plain values.
    static MediaState fromVariant(const QVariant& value, const Clock& clock);
};

void writeJson(JsonWriter& writer, const MediaState& state);
QByteArray toJsonBytes(const MediaState& state);
QJsonObject toJson(const MediaState& state);

// One command in the history, stored as one JSON text per entry.
struct MediaHistoryEntry
{
    // A version-4 UUID without its "-" characters.
    QString id;
    MediaAction command = MediaAction::playPause;
    MediaHistoryDirection direction = MediaHistoryDirection::local;
    MediaHistoryResult result = MediaHistoryResult::performed;
    // When it was recorded, in UTC.
    QDateTime timestamp;
    // The peer, as it was when recorded.
    std::optional<QString> fingerprint;
    std::optional<QString> alias;
    std::optional<DeviceType> deviceType;
    std::optional<QString> ip;
    // The HTTP status of the exchange.
    std::optional<int> statusCode;
    // Why it failed or was ignored: an error code or message.
    std::optional<QString> reason;
    std::optional<QString> url;
    std::optional<QString> fileId;
    // What the command led to, when known.
    std::optional<MediaHistoryPlaybackState> playbackState;
    std::optional<bool> systemMuted;
    // How many identical commands in a row this entry stands for.
    int count = 1;

    static constexpr std::string_view kRecordName = "MediaHistoryEntry";
    static constexpr auto fields()
    {
        using R = MediaHistoryEntry;
        return std::tuple{
            required("id", &R::id),
            required("command", &R::command),
            required("direction", &R::direction),
            required("result", &R::result),
            required("timestamp", &R::timestamp),
            withDefault("fingerprint", &R::fingerprint),
            withDefault("alias", &R::alias),
            withDefault("deviceType", &R::deviceType),
            withDefault("ip", &R::ip),
            withDefault("statusCode", &R::statusCode),
            withDefault("reason", &R::reason),
            withDefault("url", &R::url),
            withDefault("fileId", &R::fileId),
            withDefault("playbackState", &R::playbackState),
            withDefault("systemMuted", &R::systemMuted),
            withDefault("count", &R::count),
        };
    }
    bool operator==(const MediaHistoryEntry&) const = default;
};

} // namespace couchwave
