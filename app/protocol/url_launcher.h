#pragma once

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
};

// The desktop's URL handler (xdg-open and the like, through Qt).
class SystemUrlLauncher final : public UrlLauncher
{
public:
    QCoro::Task<bool> launch(QUrl url) override;
};

std::unique_ptr<UrlLauncher> createUrlLauncher(StateContainer& container);
inline constexpr Provider<UrlLauncher> urlLauncherProvider{"urlLauncherProvider", &createUrlLauncher};

// The URL another device may have opened here: the trimmed text, 1 to 4096 characters,
// parsed strictly, with the scheme http or https and a host. None otherwise.
std::optional<QUrl> parseAllowedUrl(const QString& text);

// False when the launcher reports failure or has not answered within `limit`.
QCoro::Task<bool> launchExternalUrl(UrlLauncher& launcher, QUrl url,
    std::chrono::milliseconds limit = std::chrono::seconds(3));

} // namespace couchwave
