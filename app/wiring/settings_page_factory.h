#pragma once

#include <memory>

namespace couchwave {

class SettingsPageModel;
class StateContainer;

// The settings screen's model over the running application's container: the settings, the
// server, the history and discovery; refreshed as any of them or the language change.
std::unique_ptr<SettingsPageModel> makeSettingsPage(StateContainer& container);

} // namespace couchwave
