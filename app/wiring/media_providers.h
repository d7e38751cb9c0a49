#pragma once

#include "core/state_container.h"

#include <memory>

namespace couchwave {

class CommandClient;
class MediaController;
class PairingSurface;
class ThisDeviceNotifier;

// The media routes' controller, the pairing screens, the command client and this device's
// description, each over the providers of the layers it joins.
std::unique_ptr<MediaController> createMediaController(StateContainer& container);
std::unique_ptr<PairingSurface> createPairingSurface(StateContainer& container);
std::unique_ptr<CommandClient> createCommandClient(StateContainer& container);
std::unique_ptr<ThisDeviceNotifier> createThisDeviceNotifier(StateContainer& container);

} // namespace couchwave
