#pragma once

#include "core/state_container.h"

#include <functional>
#include <memory>

namespace couchwave {

class SettingsNotifier;
struct MediaLibrarySettings;

// The media folders and file extensions of `settings` as they are at each call; `settings`
// must outlive what it returns.
std::function<MediaLibrarySettings()> mediaLibraryReader(const SettingsNotifier& settings);

} // namespace couchwave
