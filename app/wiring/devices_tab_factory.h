#pragma once

#include <memory>

namespace couchwave {

class DevicesTabModel;
struct ScreenSources;

// The devices tab's model over the paired list, the settings, the server and discovery,
// refreshed as the paired list or this device change (its texts are the view's own, which
// follow the language).
std::unique_ptr<DevicesTabModel> makeDevicesTab(const ScreenSources& sources);

} // namespace couchwave
