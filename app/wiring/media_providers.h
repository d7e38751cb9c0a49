#pragma once

#include "core/state_container.h"

#include <functional>
#include <memory>

namespace couchwave {

class CommandClient;
class MediaController;
class PairingSurface;
class SettingsNotifier;
class ThisDeviceNotifier;
struct MediaLibrarySettings;

// The media folders and file extensions of `settings` as they are at each call; `settings`
// must outlive what it returns.
std::function<MediaLibrarySettings()> mediaLibraryReader(const SettingsNotifier& settings);

// The media routes' controller, the pairing screens, the command client and this device's
// description, each over the providers of the layers it joins.
std::unique_ptr<MediaController> createMediaController(StateContainer& container);
std::unique_ptr<PairingSurface> createPairingSurface(StateContainer& container);
std::unique_ptr<CommandClient> createCommandClient(StateContainer& container);
std::unique_ptr<ThisDeviceNotifier> createThisDeviceNotifier(StateContainer& container);

} // namespace couchwave
