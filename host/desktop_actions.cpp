#include "desktop_actions.h"

namespace couchwave {

std::unique_ptr<DesktopActions> makeDesktopActions()
{
    return std::make_unique<NullDesktopActions>();
}

} // namespace couchwave
