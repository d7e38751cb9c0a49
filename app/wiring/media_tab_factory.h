#pragma once

#include <memory>

namespace couchwave {

class MediaTabModel;
struct ScreenSources;

// The media tab's model, reading the nearby, paired and this device's state and refreshed
// as any of them, the settings or the language change.
std::unique_ptr<MediaTabModel> makeMediaTab(const ScreenSources& sources);

// The "Quick Options" sheet of the media tab's action button.
void openQuickOptions(const ScreenSources& sources);

} // namespace couchwave
