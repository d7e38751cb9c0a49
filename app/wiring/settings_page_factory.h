#pragma once

#include <memory>

namespace couchwave {

class SettingsPageModel;
struct ScreenSources;

// The settings screen's model over the settings, the server, the history and discovery;
// refreshed as the settings, the server, the history or the language change.
std::unique_ptr<SettingsPageModel> makeSettingsPage(const ScreenSources& sources);

} // namespace couchwave
