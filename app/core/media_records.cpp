/*
 * Converts MediaState to and from JSON. fromJson is lenient member by member: a missing or wrongly
 * typed playbackState, systemMuted or systemVolume keeps its default, and ts falls back to the
 * clock. fromVariant first turns the host's map or hash into a JSON object. writeJson writes
 * members in a fixed order through JsonWriter and leaves out optionals that are unset.
 */
#include "core/media_records.h"

#include <QJsonDocument>

namespace couchwave {

MediaState MediaState::fromJson(const QJsonValue& value, const Clock& clock)
{
    if (!value.isObject())
        throw DecodeError(QStringLiteral("Media state must be a JSON object"),
            QStringLiteral("MediaState"));
    const QJsonObject object = value.toObject();
    MediaState state;
    const QJsonValue playback = object.value(u"playbackState");
    if (playback.isString())
        state.playbackState = enumFromName<MediaPlaybackState>(playback.toString())
                                  .value_or(MediaPlaybackState::unknown);
    const QJsonValue muted = object.value(u"systemMuted");
    if (muted.isBool())
        state.systemMuted = muted.toBool();
    const QJsonValue volume = object.value(u"systemVolume");
    if (volume.isDouble())
        state.systemVolume = volume.toDouble();
    // Only a whole JSON number is a time stamp; Qt keeps those as 64-bit integers.
    const QJsonValue ts = object.value(u"ts");
    // A fractional ts such as 1.5 fails the integer test and is replaced by the clock's now.
    if (ts.isDouble() && ts.toVariant().typeId() == QMetaType::LongLong)
        state.ts = ts.toInteger();
    else
        state.ts = clock.now().toMSecsSinceEpoch();
    return state;
}

MediaState MediaState::fromVariant(const QVariant& value, const Clock& clock)
{
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap)
        return fromJson(QJsonObject::fromVariantMap(value.toMap()), clock);
    if (type == QMetaType::QVariantHash)
        return fromJson(QJsonObject::fromVariantHash(value.toHash()), clock);
    if (type == QMetaType::QJsonObject)
        return fromJson(value.toJsonObject(), clock);
    if (type == QMetaType::QJsonValue)
        return fromJson(value.toJsonValue(), clock);
    // Any other type, null included, is passed on as a null value, so it throws DecodeError.
    return fromJson(QJsonValue(), clock);
}

void writeJson(JsonWriter& writer, const MediaState& state)
{
    writer.beginObject();
    // playbackState is always written, even when it is unknown.
    writer.key(u"playbackState").string(enumName(state.playbackState));
    if (state.systemMuted)
        writer.key(u"systemMuted").boolean(*state.systemMuted);
    if (state.systemVolume)
        writer.key(u"systemVolume").real(*state.systemVolume);
    writer.key(u"ts").integer(state.ts);
    writer.endObject();
}

QByteArray toJsonBytes(const MediaState& state)
{
    JsonWriter writer;
    writeJson(writer, state);
    return writer.bytes();
}

QJsonObject toJson(const MediaState& state)
{
    // Parsed back from the writer's bytes, so the object's values match toJsonBytes, with keys in
    // QJsonObject's order.
    return parsedObject(toJsonBytes(state));
}

} // namespace couchwave
