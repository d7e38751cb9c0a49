#pragma once

#include <memory>

namespace couchwave {

class MediaTabModel;
class StateContainer;

// The media tab's model, reading the nearby, paired and this device's state of `container`
// and refreshed as any of them, the settings or the language change.
std::unique_ptr<MediaTabModel> makeMediaTab(StateContainer& container);

} // namespace couchwave
