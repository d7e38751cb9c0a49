/*
 * Returns the Linux desktop actions as the host program's desktop implementation.
 */
#include "desktop_actions.h"

#include "linux_desktop_actions.h"

namespace couchwave {

std::unique_ptr<DesktopActions> makeDesktopActions()
{
    return std::make_unique<LinuxDesktopActions>();
}

} // namespace couchwave
