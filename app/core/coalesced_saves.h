#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace couchwave {

// Saves changes one save at a time, folding every change queued while a save is in flight
// into the next one, so a burst of changes costs two saves, not one each. A save gets its
// changes in the order they were queued and applies them to the state as it is when the
// save starts (after the previous save's outcome), so a failed save never leaks into the
// next. Each caller completes with the result of the save that holds its change.
//
// The first save of a burst starts on the next pass of the event loop, so changes made in
// one pass share it.
template<typename Change>
class CoalescedSaves
{
public:
    // Saves one batch; throws when it fails (the callers of that batch get the exception).
    using Save = std::function<QCoro::Task<void>(std::vector<Change>)>;

    explicit CoalescedSaves(Save save)
        : m_save(std::move(save))
    {
    }
    // Callers still waiting would never be resumed: they end with an error, unless the
    // owner has settled them (settleUnsaved) with the outcome of its own last save.
    ~CoalescedSaves()
    {
        *m_alive = false;
        settleUnsaved(std::make_exception_ptr(std::runtime_error("Closed before the change was saved")));
    }
    CoalescedSaves(const CoalescedSaves&) = delete;
    CoalescedSaves& operator=(const CoalescedSaves&) = delete;

    // Queues `change` at once and completes when the save holding it has completed.
    QCoro::Task<void> run(Change change)
    {
        const std::shared_ptr<Batch> batch = queue(std::move(change));
        // Bound to a name: GCC 12 mishandles temporaries with destructors in co_await.
        Completion completion{batch};
        co_await completion;
        if (batch->error)
            std::rethrow_exception(batch->error);
    }

    // Queues every change at once, into one save: they are saved together or not at all.
    QCoro::Task<void> runAll(std::vector<Change> changes)
    {
        std::shared_ptr<Batch> batch;
        for (Change& change : changes)
            batch = queue(std::move(change));
        if (!batch)
            co_return;
        Completion completion{batch};
        co_await completion;
        if (batch->error)
            std::rethrow_exception(batch->error);
    }

    bool isIdle() const { return !m_inFlight && !m_next; }

    // The changes not known to be saved yet: those of the save in flight, then the queued ones.
    std::vector<Change> unsaved() const
    {
        std::vector<Change> changes;
        for (const std::shared_ptr<Batch>& batch : {m_inFlight, m_next})
            if (batch)
                changes.insert(changes.end(), batch->changes.begin(), batch->changes.end());
        return changes;
    }

    // For an owner that saves the unsaved changes itself as it goes: every caller whose
    // change is not known to be saved yet completes with `error` (none: saved).
    void settleUnsaved(std::exception_ptr error)
    {
        for (std::shared_ptr<Batch>* batch : {&m_inFlight, &m_next}) {
            if (*batch && !(*batch)->done) {
                (*batch)->error = error;
                finish(**batch);
            }
            batch->reset();
        }
    }

private:
    struct Batch
    {
        std::vector<Change> changes;
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Completion
    {
        std::shared_ptr<Batch> batch;
        bool await_ready() const noexcept { return batch->done; }
        void await_suspend(std::coroutine_handle<> waiter) { batch->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<Batch> queue(Change change)
    {
        if (!m_next) {
            m_next = std::make_shared<Batch>();
            if (!m_draining) {
                m_draining = true;
                QMetaObject::invokeMethod(
                    &m_context, [this] { m_drain = drain(); }, Qt::QueuedConnection);
            }
        }
        m_next->changes.push_back(std::move(change));
        return m_next;
    }

    QCoro::Task<void> drain()
    {
        const std::shared_ptr<bool> alive = m_alive;
        while (m_next) {
            const std::shared_ptr<Batch> batch = std::exchange(m_next, nullptr);
            m_inFlight = batch;
            std::exception_ptr error;
            try {
                auto saving = m_save(batch->changes);
                co_await saving;
            } catch (...) {
                error = std::current_exception();
            }
            // Settled already when the owner went during the save.
            if (!batch->done) {
                batch->error = error;
                finish(*batch);
            }
            if (!*alive)
                co_return;
            m_inFlight.reset();
        }
        m_draining = false;
    }

    // Waiters resume on a later pass of the loop, never inside the save that finished.
    static void finish(Batch& batch)
    {
        batch.done = true;
        for (const std::coroutine_handle<> waiter : std::exchange(batch.waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    Save m_save;
    std::shared_ptr<Batch> m_inFlight;
    std::shared_ptr<Batch> m_next;
    bool m_draining = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QCoro::Task<void> m_drain;
    QObject m_context;
};

} // namespace couchwave
