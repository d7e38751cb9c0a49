#pragma once

#include "core/notifier.h"

namespace couchwave::test {

// A notifier whose state the test sets, standing in for the one that holds that state in
// the application (the settings, the network state, the paired list).
template<typename State>
class GivenState final : public Notifier<State>
{
public:
    explicit GivenState(State initial = {})
        : Notifier<State>(std::move(initial))
    {
    }

    using Notifier<State>::setState;

    template<typename Change>
    void change(Change edit)
    {
        State next = this->state();
        edit(next);
        setState(std::move(next));
    }
};

} // namespace couchwave::test
