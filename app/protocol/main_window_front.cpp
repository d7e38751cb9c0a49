/*
 * Rules out a hidden or minimized window locally, then awaits the host's isAppWindowOnTop answer;
 * the window is checked again afterwards because the QPointer may have been cleared during the
 * await.
 */
#include "protocol/main_window_front.h"

namespace couchwave {

QCoro::Task<bool> isMainWindowInFront(QPointer<QWindow> window, const PlatformChannel& channel)
{
    if (!window || !window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
        co_return false;
    auto asked = channel.invoke(QStringLiteral("isAppWindowOnTop"));
    const ChannelResult onTop = co_await asked;
    if (onTop.isValue())
        co_return onTop.isTrue();
    co_return window && window->isActive();
}

} // namespace couchwave
