#pragma once

#include "core/history_notifier.h"
#include "support/run_task.h"

namespace couchwave::test {

// Returns once every history change queued so far is stored and published (or has failed),
// for records the code under test queued without waiting: a change that drops nothing is
// saved after them, so its completion comes after theirs.
inline void settleHistory(HistoryNotifier& history)
{
    try {
        runTask(history.mutate([](const MediaHistoryEntry&) { return false; }));
    } catch (const PreferencesError&) {
        // The store fails writes on purpose in this test; the queued ones have ended too.
    }
}

} // namespace couchwave::test
