#include "pulse_output.h"

#include "media_action_error.h"
#include "pulse_library.h"

#include "core/one_shot.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>


#include <chrono>
#include <utility>

namespace couchwave {

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectPollStep = 10ms;
constexpr pa_volume_t kStep = PA_VOLUME_NORM / 16;

// Called only once the library is open: every call below has a context or a main loop, which
// come from it.
const PulseLibrary& pulse()
{
    return *pulseLibrary();
}

// Hands an operation's end to the coroutine that waits for it: true when it ran to its end
// (its result callback has been called), false when it was cancelled (the context failed).
void onOperationState(pa_operation* operation, void* userdata)
{
    const pa_operation_state_t state = pulse().operation_get_state(operation);
    if (state == PA_OPERATION_RUNNING)
        return;
    pulse().operation_set_state_callback(operation, nullptr, nullptr);
    static_cast<OneShot<bool>*>(userdata)->set(state == PA_OPERATION_DONE);
}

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
        pulse().glib_mainloop_free(m_mainloop);
}

void PulseOutput::dropContext()
{
    if (!m_context)
        return;
    pa_context* context = std::exchange(m_context, nullptr);
    pulse().context_disconnect(context);
    pulse().context_unref(context);
}

QCoro::Task<const char*> PulseOutput::ensureConnected(QDeadlineTimer deadline)
{
    if (m_context && !PA_CONTEXT_IS_GOOD(pulse().context_get_state(m_context)))
        dropContext();
    if (!m_context) {
        if (!hasGlibDispatcher() || !pulseLibrary())
            co_return kNoServer;
        if (!m_mainloop)
            m_mainloop = pulse().glib_mainloop_new(nullptr);
        m_context = pulse().context_new(pulse().glib_mainloop_get_api(m_mainloop), "Couchwave");
        if (!m_context)
            co_return kNoServer;
        if (pulse().context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            co_return kNoServer;
        }
    }
    // A context still connecting when the time is up is kept: a server that was only slow
    // is ready for the next call.
    QPointer<PulseOutput> self(this);
    while (m_context && pulse().context_get_state(m_context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pulse().context_get_state(m_context))) {
            dropContext();
            co_return kNoServer;
        }
        if (deadline.hasExpired())
            co_return kNoAnswer;
        auto pause = QCoro::sleepFor(std::min<std::chrono::milliseconds>(
            kConnectPollStep, std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()))));
        co_await pause;
        if (!self)
            co_return kNoServer;
    }
    co_return m_context ? nullptr : kNoServer;
}

QCoro::Task<PulseOutput::Ended> PulseOutput::await(pa_operation* operation, QDeadlineTimer deadline)
{
    if (!operation)
        co_return Ended{false, kNoServer};
    // The callback only sets the one-shot; the coroutine resumes from the Qt queue, never
    // inside a libpulse callback.
    OneShot<bool> finished;
    pulse().operation_set_state_callback(operation, &onOperationState, &finished);
    if (pulse().operation_get_state(operation) != PA_OPERATION_RUNNING)
        onOperationState(operation, &finished);
    QPointer<PulseOutput> self(this);
    const quint64 stallsBefore = m_stalls;
    auto waiting = finished.wait(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    const std::optional<bool> ended = co_await waiting;
    pulse().operation_set_state_callback(operation, nullptr, nullptr);
    const pa_operation_state_t state = pulse().operation_get_state(operation);
    const bool timedOut = !ended && state == PA_OPERATION_RUNNING;
    // Done between the deadline and this resumption: the change was made.
    const bool done = ended.value_or(false) || (!ended && state == PA_OPERATION_DONE);
    // Cancelled at the deadline, its result callback is not called later.
    if (timedOut)
        pulse().operation_cancel(operation);
    pulse().operation_unref(operation);
    if (!self)
        co_return Ended{false, kNoServer};
    if (timedOut) {
        // A server that let one call run out holds the later ones too: the next call
        // connects afresh and waits for the server's greeting instead.
        ++m_stalls;
        dropContext();
        co_return Ended{false, kNoAnswer};
    }
    if (done && m_context)
        co_return Ended{true, nullptr};
    // Cancelled with the context that another call gave up on: the server did not answer.
    co_return Ended{false, m_stalls != stallsBefore ? kNoAnswer : kNoServer};
}

QCoro::Task<PulseOutput::SinkReading> PulseOutput::readDefaultSink(QDeadlineTimer deadline)
{
    QPointer<PulseOutput> self(this);
    auto connecting = ensureConnected(deadline);
    const char* notConnected = co_await connecting;
    if (!self)
        co_return SinkReading{std::nullopt, kNoServer};
    if (notConnected)
        co_return SinkReading{std::nullopt, notConnected};

    struct ServerResult
    {
        bool answered = false;
        QByteArray defaultSink;
        static void callback(pa_context*, const pa_server_info* info, void* userdata)
        {
            auto* self = static_cast<ServerResult*>(userdata);
            self->answered = info != nullptr;
            if (info && info->default_sink_name)
                self->defaultSink = info->default_sink_name;
        }
    } server;
    auto askingServer = await(pulse().context_get_server_info(m_context, &ServerResult::callback, &server), deadline);
    const Ended serverEnded = co_await askingServer;
    if (!self)
        co_return SinkReading{std::nullopt, kNoServer};
    if (!serverEnded.done)
        co_return SinkReading{std::nullopt, serverEnded.failure};
    // No answer is no server; an answer that names no sink is a server without an output.
    if (!server.answered)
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
    auto askingSink = await(
        pulse().context_get_sink_info_by_name(m_context, server.defaultSink.constData(), &SinkResult::callback, &sink),
        deadline);
    const Ended sinkEnded = co_await askingSink;
    if (!self)
        co_return SinkReading{std::nullopt, kNoServer};
    if (!sinkEnded.done)
        co_return SinkReading{std::nullopt, sinkEnded.failure};
    if (!sink.sink)
        co_return SinkReading{std::nullopt, kNoOutput};
    co_return SinkReading{sink.sink, nullptr};
}

QCoro::Task<std::optional<PulseOutput::Reading>> PulseOutput::readDefaultOutput()
{
    auto readingSink = readDefaultSink(QDeadlineTimer(kCallLimit));
    const SinkReading reading = co_await readingSink;
    if (!reading.sink || !pulse().cvolume_valid(&reading.sink->volume))
        co_return std::nullopt;
    co_return Reading{reading.sink->muted, double(pulse().cvolume_max(&reading.sink->volume)) / PA_VOLUME_NORM};
}

QCoro::Task<void> PulseOutput::setMute(QByteArray sinkName, bool mute, QDeadlineTimer deadline)
{
    if (!m_context)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    SuccessResult result;
    auto setting = await(
        pulse().context_set_sink_mute_by_name(m_context, sinkName.constData(), mute ? 1 : 0, &SuccessResult::callback, &result),
        deadline);
    const Ended ended = co_await setting;
    if (!ended.done)
        throw MediaActionError(QString::fromLatin1(ended.failure));
    if (!result.success)
        throw MediaActionError(QString::fromLatin1(kRefused));
}

QCoro::Task<void> PulseOutput::stepVolume(int direction)
{
    const QDeadlineTimer deadline(kCallLimit);
    QPointer<PulseOutput> self(this);
    auto readingSink = readDefaultSink(deadline);
    const SinkReading reading = co_await readingSink;
    if (!self)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!reading.sink)
        throw MediaActionError(QString::fromLatin1(reading.failure));
    if (!m_context)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!pulse().cvolume_valid(&reading.sink->volume))
        throw MediaActionError(QString::fromLatin1(kRefused));
    const Sink& sink = *reading.sink;
    pa_cvolume volume = sink.volume;
    if (direction > 0)
        pulse().cvolume_inc_clamp(&volume, kStep, std::max<pa_volume_t>(PA_VOLUME_NORM, pulse().cvolume_max(&volume)));
    else
        pulse().cvolume_dec(&volume, kStep);
    SuccessResult result;
    auto setting = await(
        pulse().context_set_sink_volume_by_name(m_context, sink.name.constData(), &volume, &SuccessResult::callback, &result),
        deadline);
    const Ended ended = co_await setting;
    if (!self)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!ended.done)
        throw MediaActionError(QString::fromLatin1(ended.failure));
    if (!result.success)
        throw MediaActionError(QString::fromLatin1(kRefused));
    if (!sink.muted)
        co_return;
    auto unmuting = setMute(sink.name, false, deadline);
    co_await unmuting;
}

QCoro::Task<void> PulseOutput::toggleMute()
{
    const QDeadlineTimer deadline(kCallLimit);
    QPointer<PulseOutput> self(this);
    auto readingSink = readDefaultSink(deadline);
    const SinkReading reading = co_await readingSink;
    if (!self)
        throw MediaActionError(QString::fromLatin1(kNoServer));
    if (!reading.sink)
        throw MediaActionError(QString::fromLatin1(reading.failure));
    auto toggling = setMute(reading.sink->name, !reading.sink->muted, deadline);
    co_await toggling;
}

} // namespace couchwave
