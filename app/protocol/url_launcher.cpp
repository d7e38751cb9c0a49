/*
 * Opens addresses that other devices send. parseAllowedUrl narrows the text to an http or https
 * URL that has a host, and launchExternalUrl hands that URL to a UrlLauncher, waiting no longer
 * than a limit for its verdict.
 */
#include "protocol/url_launcher.h"

#include "core/detached_task.h"
#include "core/one_shot.h"


namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcMediaController)

namespace {

constexpr qsizetype kMaxUrlLength = 4096;

// Runs the launch to its end and puts the verdict on the shared one-shot, so the caller can stop
// waiting without cancelling the launch.
QCoro::Task<void> forwardLaunch(UrlLauncher& launcher, QUrl url, OneShot<bool> answer)
{
    auto launching = launcher.launch(std::move(url));
    const bool launched = co_await launching;
    answer.set(launched);
}

} // namespace

QCoro::Task<bool> SystemUrlLauncher::launch(QUrl url)
{
    return m_opener.open(std::move(url));
}

std::unique_ptr<UrlLauncher> createUrlLauncher(StateContainer&)
{
    return std::make_unique<SystemUrlLauncher>();
}

std::optional<QUrl> parseAllowedUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Length is measured after trimming: an address of 4096 characters with spaces around it
    // passes, but one of 4097 characters does not.
    if (trimmed.isEmpty() || trimmed.size() > kMaxUrlLength)
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // QUrl keeps the scheme in lower case, so "HTTPS" compares as "https".
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // A scheme with no authority, such as "http:foo", parses, but it has no host and is refused.
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<bool> launchExternalUrl(UrlLauncher& launcher, QUrl url, std::optional<std::chrono::milliseconds> given)
{
    const std::chrono::milliseconds limit = given.value_or(launcher.answerLimit());
    // The launch may outlive the limit; its late answer lands on the shared one-shot.
    OneShot<bool> answer;
    runDetached(forwardLaunch(launcher, std::move(url), answer),
        lcMediaController(), QStringLiteral("Opening the address failed:"));
    // A wait that gets no answer yields none, which counts as false; with the base answerLimit of
    // 3 s, a launcher that stays silent for 5 s gives false.
    auto waiting = answer.wait(limit);
    const std::optional<bool> launched = co_await waiting;
    co_return launched.value_or(false);
}

} // namespace couchwave
