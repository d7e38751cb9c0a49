#pragma once

#include "ui/shell/home_screens.h"

#include <memory>

namespace couchwave {

class DevicesTabModel;
class HistoryTab;
class MediaTabModel;
class PairingScreens;
class SettingsPageModel;
class StateContainer;

// The home page's screens, made from the running application's container: each tab's model
// and what the action buttons open.
class AppHomeScreens final : public HomeScreens
{
public:
    // `container` must outlive this.
    explicit AppHomeScreens(StateContainer& container);
    ~AppHomeScreens() override;

    void attach(HomeModel& home) override;

private:
    StateContainer& m_container;
    std::unique_ptr<PairingScreens> m_pairingScreens;
    std::unique_ptr<MediaTabModel> m_mediaTab;
    std::unique_ptr<DevicesTabModel> m_devicesTab;
    std::unique_ptr<SettingsPageModel> m_settingsPage;
    std::unique_ptr<HistoryTab> m_historyTab;
};

} // namespace couchwave
