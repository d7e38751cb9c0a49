#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace couchwave {

// Opens a web address or a file URL in the application the desktop has for it, and tells
// whether that worked. The desktop portal's OpenURI is asked where a portal answers on the
// session bus, else xdg-open is run (its argument list, no shell). Either is given a few
// seconds: a failure within that time is a failure; still busy after it (an application
// chooser is open, or xdg-open waits for the application it started) counts as opened,
// since a failure would have come at once. Nothing blocks the event loop.
class DesktopOpener
{
public:
    static constexpr std::chrono::milliseconds kSettleTime{3'000};
    static constexpr auto kXdgOpen = "xdg-open";

    explicit DesktopOpener(QDBusConnection bus = QDBusConnection::sessionBus(),
        QString xdgOpen = QString::fromLatin1(kXdgOpen), std::chrono::milliseconds settleTime = kSettleTime);

    // A file reaches the opener as a file URL (QUrl::fromLocalFile).
    QCoro::Task<bool> open(QUrl url) const;

    std::chrono::milliseconds settleTime() const { return m_settleTime; }

private:
    // None when no portal answered the call, so xdg-open is to be asked instead.
    QCoro::Task<std::optional<bool>> openThroughPortal(QUrl url) const;
    QCoro::Task<bool> openThroughXdgOpen(QUrl url) const;

    QDBusConnection m_bus;
    QString m_xdgOpen;
    std::chrono::milliseconds m_settleTime;
};

} // namespace couchwave
