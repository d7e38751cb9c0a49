#pragma once

#include "core/desktop_opener.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace couchwave {

// Opens a URL in the application the desktop registers for it. Tests give their own, so no
// browser is ever started by a test.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // True when the desktop took the URL.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
    // How long a launch is waited for before it counts as failed.
    virtual std::chrono::milliseconds answerLimit() const { return std::chrono::seconds(3); }
};

// The desktop's URL handler: the portal or xdg-open, whose verdict comes within its settle time.
class SystemUrlLauncher final : public UrlLauncher
{
public:
    explicit SystemUrlLauncher(DesktopOpener opener = DesktopOpener()) : m_opener(std::move(opener)) {}
    QCoro::Task<bool> launch(QUrl url) override;
    // The opener's own verdict comes within its settle time; this leaves it room to.
    std::chrono::milliseconds answerLimit() const override { return m_opener.settleTime() + std::chrono::seconds(2); }

private:
    DesktopOpener m_opener;
};

std::unique_ptr<UrlLauncher> createUrlLauncher(StateContainer& container);
inline constexpr Provider<UrlLauncher> urlLauncherProvider{"urlLauncherProvider", &createUrlLauncher};

// The URL another device may have opened here: the trimmed text, 1 to 4096 characters,
// parsed strictly, with the scheme http or https and a host. None otherwise.
std::optional<QUrl> parseAllowedUrl(const QString& text);

// False when the launcher reports failure or has not answered within `limit` (by default
// the launcher's answerLimit).
QCoro::Task<bool> launchExternalUrl(UrlLauncher& launcher, QUrl url,
    std::optional<std::chrono::milliseconds> limit = std::nullopt);

} // namespace couchwave
