#include "pulse_output.h"

#include "media_action_error.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/volume.h>

#include <chrono>
#include <coroutine>
#include <utility>

namespace couchwave {

namespace {

using namespace std::chrono_literals;

// A server that does not become ready in this time counts as absent for this request.
constexpr auto kConnectTimeout = 3s;
constexpr auto kConnectPollStep = 10ms;
constexpr pa_volume_t kStep = PA_VOLUME_NORM / 16;

// Awaits the end of a libpulse operation (done, or cancelled when the context fails). The
// coroutine resumes from the Qt queue, never inside a libpulse callback.
class OperationAwaiter
{
public:
    explicit OperationAwaiter(pa_operation* op) : m_op(op) {}
    // Moved only before it suspends, while no callback points at it.
    OperationAwaiter(OperationAwaiter&& other) noexcept : m_op(std::exchange(other.m_op, nullptr)) {}
    OperationAwaiter& operator=(OperationAwaiter&&) = delete;
    ~OperationAwaiter()
    {
        if (m_op) {
            pa_operation_set_state_callback(m_op, nullptr, nullptr);
            pa_operation_unref(m_op);
        }
    }

    bool await_ready() const { return !m_op || pa_operation_get_state(m_op) != PA_OPERATION_RUNNING; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        pa_operation_set_state_callback(m_op, &OperationAwaiter::onState, this);
    }
    // Whether the operation ran to its end (its result callback has been called).
    bool await_resume() const { return m_op && pa_operation_get_state(m_op) == PA_OPERATION_DONE; }

private:
    static void onState(pa_operation* op, void* userdata)
    {
        auto* self = static_cast<OperationAwaiter*>(userdata);
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            return;
        pa_operation_set_state_callback(op, nullptr, nullptr);
        const std::coroutine_handle<> handle = self->m_handle;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    pa_operation* m_op;
    std::coroutine_handle<> m_handle;
};

struct SuccessResult
{
    bool success = false;
    static void callback(pa_context*, int success, void* userdata)
    {
        static_cast<SuccessResult*>(userdata)->success = success != 0;
    }
};

bool hasGlibDispatcher()
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

struct PulseOutput::Sink
{
    QByteArray name;
    pa_cvolume volume{};
    bool muted = false;
};

struct PulseOutput::SinkReading
{
    std::optional<Sink> sink;
    const char* failure = nullptr;
};

PulseOutput::PulseOutput(QObject* parent) : QObject(parent) {}

PulseOutput::~PulseOutput()
{
    dropContext();
    if (m_mainloop)
        pa_glib_mainloop_free(m_mainloop);
}

void PulseOutput::dropContext()
{
    if (!m_context)
        return;
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

QCoro::Task<bool> PulseOutput::ensureConnected()
{
    if (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        dropContext();
    if (!m_context) {
        if (!hasGlibDispatcher())
            co_return false;
        if (!m_mainloop)
            m_mainloop = pa_glib_mainloop_new(nullptr);
        m_context = pa_context_new(pa_glib_mainloop_get_api(m_mainloop), "Couchwave");
        if (!m_context)
            co_return false;
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            co_return false;
        }
    }
    QPointer<PulseOutput> self(this);
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (m_context && pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
            dropContext();
            co_return false;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            co_return false;
        auto pause = QCoro::sleepFor(kConnectPollStep);
        co_await pause;
        if (!self)
            co_return false;
    }
    co_return m_context != nullptr;
}

QCoro::Task<PulseOutput::SinkReading> PulseOutput::readDefaultSink()
{
    QPointer<PulseOutput> self(this);
    auto connecting = ensureConnected();
    if (!co_await connecting || !self)
        co_return SinkReading{std::nullopt, kNoServer};

    struct ServerResult
    {
        QByteArray defaultSink;
        static void callback(pa_context*, const pa_server_info* info, void* userdata)
        {
            if (info && info->default_sink_name)
                static_cast<ServerResult*>(userdata)->defaultSink = info->default_sink_name;
        }
    } server;
    if (!co_await OperationAwaiter(pa_context_get_server_info(m_context, &ServerResult::callback, &server)) || !self
        || !m_context)
        co_return SinkReading{std::nullopt, kNoServer};
    if (server.defaultSink.isEmpty())
        co_return SinkReading{std::nullopt, kNoOutput};

    struct SinkResult
    {
        std::optional<Sink> sink;
        static void callback(pa_context*, const pa_sink_info* info, int eol, void* userdata)
        {
            if (eol == 0 && info)
                static_cast<SinkResult*>(userdata)->sink = Sink{info->name, info->volume, info->mute != 0};
        }
    } sink;
    if (!co_await OperationAwaiter(
            pa_context_get_sink_info_by_name(m_context, server.defaultSink.constData(), &SinkResult::callback, &sink))
        || !self)
        co_return SinkReading{std::nullopt, kNoServer};
    if (!sink.sink)
        co_return SinkReading{std::nullopt, kNoOutput};
    co_return SinkReading{sink.sink, nullptr};
}

QCoro::Task<std::optional<PulseOutput::Reading>> PulseOutput::readDefaultOutput()
{
    auto readingSink = readDefaultSink();
    const SinkReading reading = co_await readingSink;
    if (!reading.sink || !pa_cvolume_valid(&reading.sink->volume))
        co_return std::nullopt;
    co_return Reading{reading.sink->muted, double(pa_cvolume_max(&reading.sink->volume)) / PA_VOLUME_NORM};
}

QCoro::Task<bool> PulseOutput::setMute(QByteArray sinkName, bool mute)
{
    if (!m_context)
        co_return false;
    SuccessResult result;
    const bool done = co_await OperationAwaiter(
        pa_context_set_sink_mute_by_name(m_context, sinkName.constData(), mute ? 1 : 0, &SuccessResult::callback, &result));
    co_return done && result.success;
}

QCoro::Task<void> PulseOutput::stepVolume(int direction)
{
    QPointer<PulseOutput> self(this);
    auto readingSink = readDefaultSink();
    const SinkReading reading = co_await readingSink;
    if (!self)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!reading.sink)
        throw MediaActionError(QString::fromLatin1(reading.failure));
    if (!m_context)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!pa_cvolume_valid(&reading.sink->volume))
        throw MediaActionError(QString::fromLatin1(kRefused));
    const Sink& sink = *reading.sink;
    pa_cvolume volume = sink.volume;
    if (direction > 0)
        pa_cvolume_inc_clamp(&volume, kStep, std::max<pa_volume_t>(PA_VOLUME_NORM, pa_cvolume_max(&volume)));
    else
        pa_cvolume_dec(&volume, kStep);
    SuccessResult result;
    const bool done = co_await OperationAwaiter(pa_context_set_sink_volume_by_name(
        m_context, sink.name.constData(), &volume, &SuccessResult::callback, &result));
    if (!self || !done)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!result.success)
        throw MediaActionError(QString::fromLatin1(kRefused));
    if (!sink.muted)
        co_return;
    auto unmuting = setMute(sink.name, false);
    if (!co_await unmuting)
        throw MediaActionError(QString::fromLatin1(kRefused));
}

QCoro::Task<void> PulseOutput::toggleMute()
{
    QPointer<PulseOutput> self(this);
    auto readingSink = readDefaultSink();
    const SinkReading reading = co_await readingSink;
    if (!self)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!reading.sink)
        throw MediaActionError(QString::fromLatin1(reading.failure));
    auto toggling = setMute(reading.sink->name, !reading.sink->muted);
    if (!co_await toggling)
        throw MediaActionError(QString::fromLatin1(kRefused));
}

} // namespace couchwave
