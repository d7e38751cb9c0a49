/*
 * Turns media actions and state reads into calls on the platform channel, and turns each host
 * answer into a result or an exception. getMediaState and invoke check answers the same way:
 * not-implemented becomes UnsupportedOperationException, and an error becomes NativeMediaException
 * with the host's code. invoke also requires a true answer. perform maps the action to a host
 * method name through nativeMethod before invoking. predictOutcome reads the state first and
 * predicts what a toggle leaves behind. openFileNatively races the host answer against a
 * single-shot timer through a shared AnswerWaiter, so a silent host yields false instead of a
 * hang.
 */
#include "protocol/native_media_bridge.h"

#include "core/detached_task.h"
#include "core/answer_waiter.h"

#include <QCoroSignal>
#include <QObject>
#include <QTimer>

#include <memory>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcMediaController)

namespace {

QString failedText(const QString& method)
{
    return method + QStringLiteral(" failed");
}

UnsupportedOperationException notImplemented(const QString& method)
{
    return UnsupportedOperationException(method + QStringLiteral(" is not implemented"));
}

[[noreturn]] void throwHostError(const ChannelResult& answer, const QString& method)
{
    // An empty host message falls back to "<method> failed", for example "getMediaState failed".
    throw NativeMediaException(answer.errorCode(),
        answer.errorMessage().isEmpty() ? failedText(method) : answer.errorMessage());
}

// Method, args and waiter are owned by this coroutine because it runs detached and may finish
// after openFileNatively has already returned on timeout.
QCoro::Task<void> forwardAnswer(const PlatformChannel& channel, QString method, QVariantMap args,
    std::shared_ptr<AnswerWaiter> waiter)
{
    auto invoking = channel.invoke(std::move(method), std::move(args));
    ChannelResult answer = co_await invoking;
    waiter->answer(std::move(answer));
}

} // namespace

std::optional<QString> NativeMediaBridge::nativeMethod(MediaAction action)
{
    switch (action) {
    case MediaAction::previous:
        return QStringLiteral("mediaPrevious");
    case MediaAction::playPause:
        return QStringLiteral("mediaPlayPause");
    case MediaAction::next:
        return QStringLiteral("mediaNext");
    case MediaAction::volumeDown:
        return QStringLiteral("mediaVolumeDown");
    case MediaAction::mute:
        return QStringLiteral("mediaMute");
    case MediaAction::volumeUp:
        return QStringLiteral("mediaVolumeUp");
    case MediaAction::fullScreen:
        return QStringLiteral("toggleFullScreen");
    // These have no host method, so perform rejects them before any host call.
    case MediaAction::openUrl:
    case MediaAction::openFile:
        return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators, which gets no method either.
    return std::nullopt;
}

QCoro::Task<MediaState> NativeMediaBridge::getMediaState() const
{
    const QString method = QStringLiteral("getMediaState");
    auto invoking = m_channel.invoke(method);
    const ChannelResult answer = co_await invoking;
    // Not-implemented is checked before the error case, so such an answer always surfaces as
    // UnsupportedOperationException.
    if (answer.isNotImplemented())
        throw notImplemented(method);
    if (answer.isError())
        throwHostError(answer, method);
    co_return MediaState::fromVariant(answer.result(), m_clock);
}

QCoro::Task<void> NativeMediaBridge::perform(MediaAction action) const
{
    const std::optional<QString> method = nativeMethod(action);
    if (!method)
        throw UnsupportedOperationException(wireName(action) + QStringLiteral(" is not a native action"));
    auto invoking = invoke(*method);
    co_await invoking;
}

QCoro::Task<void> NativeMediaBridge::invoke(QString method) const
{
    auto invoking = m_channel.invoke(method);
    const ChannelResult answer = co_await invoking;
    if (answer.isNotImplemented())
        throw notImplemented(method);
    if (answer.isError())
        throwHostError(answer, method);
    // An answer that is neither an error nor not-implemented but still not true, such as false, is
    // reported under kFailedCode.
    if (!answer.isTrue())
        throw NativeMediaException(NativeMediaException::kFailedCode, failedText(method));
}

QCoro::Task<ActionOutcome> NativeMediaBridge::predictOutcome(MediaAction action) const
{
    std::optional<MediaState> state;
    try {
        auto reading = getMediaState();
        state = co_await reading;
    } catch (...) {
        co_return ActionOutcome{};
    }
    ActionOutcome outcome;
    if (action == MediaAction::playPause) {
        // Playing predicts paused, and paused or stopped predict playing; any other state leaves
        // playbackState unset.
        switch (state->playbackState) {
        case MediaPlaybackState::playing:
            outcome.playbackState = MediaHistoryPlaybackState::paused;
            break;
        case MediaPlaybackState::paused:
        case MediaPlaybackState::stopped:
            outcome.playbackState = MediaHistoryPlaybackState::playing;
            break;
        default:
            break;
        }
    } else if (action == MediaAction::mute && state->systemMuted) {
        outcome.systemMuted = !*state->systemMuted;
    }
    co_return outcome;
}

QCoro::Task<bool> NativeMediaBridge::openFile(QString path, std::optional<std::chrono::milliseconds> limit) const
{
    // An explicit limit wins over m_openFileLimit.
    return openFileNatively(std::move(path), m_channel, limit.value_or(m_openFileLimit));
}

std::unique_ptr<NativeMediaBridge> createNativeMediaBridge(StateContainer& container)
{
    return std::make_unique<NativeMediaBridge>(container.read(platformChannelProvider), container.read(clockProvider));
}

QCoro::Task<bool> openFileNatively(QString path, const PlatformChannel& channel, std::chrono::milliseconds limit)
{
    // Shared so the detached forwardAnswer can still settle it after this coroutine has returned.
    auto waiter = std::make_shared<AnswerWaiter>();
    QTimer timer;
    timer.setSingleShot(true);
    // A timeout settles the waiter without an answer. The waiter is the connection's context, so
    // the connection goes away with it.
    QObject::connect(&timer, &QTimer::timeout, waiter.get(), [w = waiter.get()] { w->timeOut(); });
    timer.start(limit);
    // Not awaited; a failure of the call is logged under lcMediaController with this prefix
    // instead of reaching the caller.
    runDetached(forwardAnswer(channel, QStringLiteral("openFile"), QVariantMap{{QStringLiteral("path"), path}}, waiter),
        lcMediaController(), QStringLiteral("Opening the file failed:"));
    // The answer may already have arrived, and waiting for a settled signal that has already been
    // emitted would never resume.
    if (!waiter->isSettled())
        co_await qCoro(waiter.get(), &AnswerWaiter::settled);
    timer.stop();
    const std::optional<ChannelResult>& answer = waiter->result();
    // No result means the timer settled the waiter first, so a silent host gives false.
    if (!answer)
        co_return false;
    if (answer->isNotImplemented())
        throw notImplemented(QStringLiteral("openFile"));
    // A host error is not true, so it gives false here instead of throwing as invoke does.
    co_return answer->isTrue();
}

} // namespace couchwave
