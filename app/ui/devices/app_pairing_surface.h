#pragma once

#include "protocol/command_client.h"

#include <functional>

namespace couchwave {

// Pairing on the application's screens: the confirmation sheet when the window shows, the
// notices at the bottom, and the re-probe through the nearby-devices list.
class AppPairingSurface final : public PairingSurface
{
public:
    using Refresh = std::function<QCoro::Task<bool>(Device)>;

    // Without `refresh`, a device that did not answer counts as gone.
    explicit AppPairingSurface(Refresh refresh = {}) : m_refresh(std::move(refresh)) {}

    QCoro::Task<bool> confirmPairing(Device device) override;
    void showNotice(QString text, bool isError) override;
    QCoro::Task<bool> refreshNearbyDevice(Device device) override;

private:
    Refresh m_refresh;
};

} // namespace couchwave
