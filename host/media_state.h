#pragma once

#include "pulse_output.h"

#include <QDateTime>
#include <QVariantMap>

#include <optional>

namespace couchwave {

// The media-state map that "getMediaState" answers, from a now-playing reading (the
// helper's latest object) and the default output's reading: "ts", "playbackState", the
// now-playing texts that are present and not empty, "systemMuted" and "systemVolume".
QVariantMap buildMediaState(const std::optional<QVariantMap>& nowPlaying,
    const std::optional<PulseOutput::Reading>& output, const QDateTime& now);

} // namespace couchwave
