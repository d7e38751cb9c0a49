#include "channel_handler.h"

#include "media_action_error.h"

namespace couchwave {

namespace {

// True when the action was carried out; the reason it was not as an error otherwise.
QCoro::Task<ChannelResult> answerAction(QCoro::Task<void> action)
{
    QString failure;
    try {
        co_await action;
    } catch (const MediaActionError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty())
        co_return ChannelResult::error(QString::fromLatin1(MediaActionError::kCode), failure);
    co_return ChannelResult::value(true);
}

// The player's playback state as the now-playing helper words it.
QString playbackStateOf(const QString& mprisStatus)
{
    return mprisStatus == QLatin1String("Playing") ? QStringLiteral("playing") : QStringLiteral("paused");
}

} // namespace

// Tested in this order; names match exactly, letter case included.
const LinuxChannelHandler::Entry LinuxChannelHandler::kMethods[] = {
    {"isAppWindowOnTop", &LinuxChannelHandler::isAppWindowOnTop},
    {"isAccessibilityTrusted", &LinuxChannelHandler::isAccessibilityTrusted},
    {"openAccessibilitySettings", &LinuxChannelHandler::openAccessibilitySettings},
    {"getMediaState", &LinuxChannelHandler::mediaState},
    {"mediaPlayPause", &LinuxChannelHandler::mediaPlayPause},
    {"mediaNext", &LinuxChannelHandler::mediaNext},
    {"mediaPrevious", &LinuxChannelHandler::mediaPrevious},
    {"mediaVolumeUp", &LinuxChannelHandler::mediaVolumeUp},
    {"mediaVolumeDown", &LinuxChannelHandler::mediaVolumeDown},
    {"mediaMute", &LinuxChannelHandler::mediaMute},
    {"toggleFullScreen", &LinuxChannelHandler::toggleFullScreen},
    {"openFile", &LinuxChannelHandler::openFile},
    {"launchAtLoginIsEnabled", &LinuxChannelHandler::launchAtLoginIsEnabled},
    {"launchAtLoginEnable", &LinuxChannelHandler::launchAtLoginEnable},
};

QCoro::Task<ChannelResult> LinuxChannelHandler::handle(QString method, QVariantMap args)
{
    for (const Entry& entry : kMethods) {
        if (method == QLatin1String(entry.name)) {
            auto handling = (this->*entry.method)(args);
            co_return co_await handling;
        }
    }
    co_return ChannelResult::notImplemented();
}

QCoro::Task<QVariantMap> LinuxChannelHandler::getMediaState()
{
    // The handler and its parts may be gone when a reading resumes (the program is ending).
    const std::weak_ptr<const bool> alive = m_alive;
    // The state as it is when asked: a command sent right after this request (the route's
    // prediction comes before its action) does not change what it says.
    const QHash<QString, QString> announced = m_players.knownStatuses();
    // Both readings run at once, each within its own limit, so the state is due within the
    // longer of the two.
    auto readingNowPlaying = m_nowPlaying.currentState();
    auto readingOutput = m_output.readDefaultOutput();
    std::optional<QVariantMap> nowPlaying = co_await readingNowPlaying;
    if (alive.expired())
        co_return QVariantMap();
    QString busName = nowPlaying ? nowPlaying->value(QStringLiteral("busName")).toString() : QString();
    // A line about a player that has left may still have been on its way from the helper:
    // the helper's next line, due at once, tells who plays now.
    if (!busName.isEmpty() && !m_players.mayBePresent(busName)) {
        m_nowPlaying.forgetPlayer(busName);
        auto rereading = m_nowPlaying.currentState();
        nowPlaying = co_await rereading;
        if (alive.expired())
            co_return QVariantMap();
        busName = nowPlaying ? nowPlaying->value(QStringLiteral("busName")).toString() : QString();
        if (!busName.isEmpty() && !m_players.mayBePresent(busName))
            nowPlaying.reset();
    }
    const std::optional<PulseOutput::Reading> output = co_await readingOutput;
    if (alive.expired())
        co_return QVariantMap();
    // Players announce their state on the bus, and we hear it when the helper does: the
    // announced state is current even while the helper's next line is on its way (right
    // after a key, say).
    const QString stateKey = QStringLiteral("playbackState");
    if (nowPlaying && nowPlaying->contains(stateKey) && !busName.isEmpty()) {
        if (const auto status = announced.constFind(busName); status != announced.cend())
            nowPlaying->insert(stateKey, playbackStateOf(*status));
    }
    co_return buildMediaState(nowPlaying, output, m_clock.now());
}

QCoro::Task<ChannelResult> LinuxChannelHandler::isAppWindowOnTop(const QVariantMap&)
{
    auto asking = m_desktop.isAppWindowOnTop();
    co_return ChannelResult::value(co_await asking);
}

QCoro::Task<ChannelResult> LinuxChannelHandler::isAccessibilityTrusted(const QVariantMap&)
{
    co_return ChannelResult::value(true);
}

QCoro::Task<ChannelResult> LinuxChannelHandler::openAccessibilitySettings(const QVariantMap&)
{
    // Already trusted: nothing to show or open.
    co_return ChannelResult::value(true);
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaState(const QVariantMap&)
{
    auto reading = getMediaState();
    co_return ChannelResult::value(co_await reading);
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaPlayPause(const QVariantMap&)
{
    auto answering = answerAction(m_players.callChosen(QStringLiteral("PlayPause")));
    co_return co_await answering;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaNext(const QVariantMap&)
{
    auto answering = answerAction(m_players.callChosen(QStringLiteral("Next")));
    co_return co_await answering;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaPrevious(const QVariantMap&)
{
    auto answering = answerAction(m_players.callChosen(QStringLiteral("Previous")));
    co_return co_await answering;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaVolumeUp(const QVariantMap&)
{
    auto answering = answerAction(m_output.stepVolume(+1));
    co_return co_await answering;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaVolumeDown(const QVariantMap&)
{
    auto answering = answerAction(m_output.stepVolume(-1));
    co_return co_await answering;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::mediaMute(const QVariantMap&)
{
    auto answering = answerAction(m_output.toggleMute());
    co_return co_await answering;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::toggleFullScreen(const QVariantMap&)
{
    auto toggling = answerAction(m_desktop.toggleFullScreen());
    co_return co_await toggling;
}

QCoro::Task<ChannelResult> LinuxChannelHandler::openFile(const QVariantMap& args)
{
    const QVariant path = args.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString || path.toString().isEmpty())
        co_return ChannelResult::error(QString::fromLatin1(kBadArguments), QString::fromLatin1(kOpenFileNeedsPath));
    auto opening = m_desktop.openFile(path.toString());
    co_return ChannelResult::value(co_await opening);
}

QCoro::Task<ChannelResult> LinuxChannelHandler::launchAtLoginIsEnabled(const QVariantMap&)
{
    auto asking = m_desktop.launchAtLoginIsEnabled();
    co_return ChannelResult::value(co_await asking);
}

QCoro::Task<ChannelResult> LinuxChannelHandler::launchAtLoginEnable(const QVariantMap& args)
{
    const QVariant enable = args.value(QStringLiteral("enable"));
    if (enable.typeId() == QMetaType::Bool) {
        auto setting = m_desktop.launchAtLoginEnable(enable.toBool());
        co_await setting;
    }
    co_return ChannelResult::value();
}

} // namespace couchwave
