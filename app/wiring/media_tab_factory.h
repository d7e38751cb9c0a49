#pragma once

#include <memory>

namespace couchwave {

class MediaTabModel;
class StateContainer;

// The media tab's model, reading the nearby, paired and this device's state of `container`
// and refreshed as any of them, the settings or the language change.
std::unique_ptr<MediaTabModel> makeMediaTab(StateContainer& container);

// The "Quick Options" sheet of the media tab's action button.
void openQuickOptions(StateContainer& container);

} // namespace couchwave
