/*
 * Assembles the getMediaState map from two optional readings plus the current time. The timestamp
 * is always present. The playback state falls back to "unknown" unless the helper gave a string.
 * Each helper text is copied under the App's key only when it is a non-empty string.
 */
#include "media_state.h"

#include <algorithm>
#include <array>
#include <utility>

namespace couchwave {

namespace {

bool isText(const QVariant& value)
{
    // Only a real string counts; a number or null under the same key is ignored, not converted.
    return value.typeId() == QMetaType::QString;
}

} // namespace

QVariantMap buildMediaState(const std::optional<QVariantMap>& nowPlaying,
    const std::optional<PulseOutput::Reading>& output, const QDateTime& now)
{
    QVariantMap map;
    map.insert(QStringLiteral("ts"), now.toMSecsSinceEpoch());

    // An empty map is treated like no reading at all, so the state becomes "unknown" and no texts
    // are copied.
    const bool hasReading = nowPlaying && !nowPlaying->isEmpty();
    const QVariant state = hasReading ? nowPlaying->value(QStringLiteral("playbackState")) : QVariant();
    map.insert(QStringLiteral("playbackState"), isText(state) ? state.toString() : QStringLiteral("unknown"));

    // Each pair maps the helper's key to the App's key. For example, a helper title "Song" becomes
    // nowPlayingTitle "Song", while an empty artist is left out.
    static const std::array<std::pair<const char*, const char*>, 4> kTexts{{
        {"title", "nowPlayingTitle"},
        {"artist", "nowPlayingArtist"},
        {"appName", "nowPlayingApp"},
        {"bundleId", "nowPlayingBundleId"},
    }};
    if (hasReading) {
        for (const auto& [from, to] : kTexts) {
            const QVariant value = nowPlaying->value(QString::fromLatin1(from));
            if (isText(value) && !value.toString().isEmpty())
                map.insert(QString::fromLatin1(to), value.toString());
        }
    }

    if (output) {
        // Mute and volume are added only when there is an output reading; without one, both keys
        // are absent rather than false or zero.
        map.insert(QStringLiteral("systemMuted"), output->muted);
        // An amplified output is reported as full volume: the scale ends at 1.0.
        map.insert(QStringLiteral("systemVolume"), std::clamp(output->volume, 0.0, 1.0));
    }
    return map;
}

} // namespace couchwave
