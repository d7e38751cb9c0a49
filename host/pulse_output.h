#pragma once

#include <QCoroTask>
#include <QObject>

#include <optional>

struct pa_context;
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

private:
    struct Sink;
    // The default sink, or the reason there is none.
    struct SinkReading;

    QCoro::Task<bool> ensureConnected();
    QCoro::Task<SinkReading> readDefaultSink();
    QCoro::Task<bool> setMute(QByteArray sinkName, bool mute);
    void dropContext();

    pa_glib_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
};

} // namespace couchwave
