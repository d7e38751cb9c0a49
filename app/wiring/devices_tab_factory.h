#pragma once

#include <memory>

namespace couchwave {

class DevicesTabModel;
class StateContainer;

// The devices tab's model over the paired list, the settings, the server and discovery of
// `container`, refreshed as the paired list, this device or the language change.
std::unique_ptr<DevicesTabModel> makeDevicesTab(StateContainer& container);

} // namespace couchwave
