#pragma once

#include "protocol/command_client.h"
#include "ui/shell/screen_prompts.h"

#include <functional>

namespace couchwave {

// Pairing on the screens of `screens`: the confirmation sheet when the window shows, the
// notices at the bottom, and the re-probe through the nearby-devices list.
class AppPairingSurface final : public PairingSurface
{
public:
    using Refresh = std::function<QCoro::Task<bool>(Device)>;

    // Without `refresh`, a device that did not answer counts as gone.
    explicit AppPairingSurface(ScreenPrompts screens, Refresh refresh = {})
        : m_screens(screens)
        , m_refresh(std::move(refresh))
    {
    }

    QCoro::Task<bool> confirmPairing(Device device) override;
    void showNotice(QString text, bool isError) override;
    QCoro::Task<bool> refreshNearbyDevice(Device device) override;

private:
    ScreenPrompts m_screens;
    Refresh m_refresh;
};

} // namespace couchwave
