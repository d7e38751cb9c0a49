#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>

#include <chrono>
#include <optional>

struct pa_context;
struct pa_operation;
struct pa_glib_mainloop;

namespace couchwave {

// The default output (sink) of the PulseAudio server (PipeWire answers the same protocol).
// libpulse runs on its GLib main loop, which is the default GLib context that Qt's event
// dispatcher iterates, so every callback arrives on the Qt thread and nothing blocks.
class PulseOutput : public QObject
{
    Q_OBJECT
public:
    struct Reading
    {
        bool muted = false;
        // Loudest channel, 1.0 being 100 %; may exceed 1.0 when amplified.
        double volume = 0;
    };

    // One volume key step, as the desktop's keys take it.
    static constexpr double kVolumeStep = 1.0 / 16;

    explicit PulseOutput(QObject* parent = nullptr);
    ~PulseOutput() override;

    // Each call (a reading, a volume step, a mute toggle) ends within this time, however the
    // server behaves: the media state that reads the output is due within 0.8 s.
    static constexpr std::chrono::milliseconds kCallLimit{700};

    // The default output's mute state and volume; none when the server or sink is unreachable.
    QCoro::Task<std::optional<Reading>> readDefaultOutput();
    // Raises (direction > 0) or lowers the default output's volume by one step and unmutes
    // it, as the volume keys do; never lowers an amplified volume when raising. Both throw
    // MediaActionError with the reason when the change cannot be made.
    QCoro::Task<void> stepVolume(int direction);
    QCoro::Task<void> toggleMute();

    static constexpr auto kNoServer = "No sound server is reachable (PulseAudio or PipeWire's pipewire-pulse)";
    static constexpr auto kNoOutput = "The sound server has no output device";
    static constexpr auto kRefused = "The sound server refused the change";
    static constexpr auto kNoAnswer = "The sound server did not answer";

private:
    struct Sink;
    // The default sink, or the reason there is none.
    struct SinkReading;

    // How an operation ended: done, or the reason it did not.
    struct Ended
    {
        bool done = false;
        const char* failure = nullptr;
    };

    // None when ready, else the reason (no server, or no answer by the deadline).
    QCoro::Task<const char*> ensureConnected(QDeadlineTimer deadline);
    // Takes the operation; ends it at the deadline.
    QCoro::Task<Ended> await(pa_operation* operation, QDeadlineTimer deadline);
    QCoro::Task<SinkReading> readDefaultSink(QDeadlineTimer deadline);
    // Throws MediaActionError with the reason when the change is not made.
    QCoro::Task<void> setMute(QByteArray sinkName, bool mute, QDeadlineTimer deadline);
    void dropContext();

    pa_glib_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    // How many times a call ran out of time and the context was given up.
    quint64 m_stalls = 0;
};

} // namespace couchwave
