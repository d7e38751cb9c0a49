#pragma once

namespace couchwave {

class HomeModel;

// The screens behind the home page: its tabs' models and what its action buttons open. The
// wiring makes them from the running application's parts, so the view tree needs none of them.
class HomeScreens
{
public:
    virtual ~HomeScreens() = default;

    // Gives `home` its tab models and action handlers, once, before the root view loads.
    // What it gives lives as long as this object.
    virtual void attach(HomeModel& home) = 0;
};

} // namespace couchwave
