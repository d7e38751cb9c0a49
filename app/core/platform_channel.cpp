/*
 * Passes channel calls to the registered host handler, turning every outcome into one
 * ChannelResult.
 */
#include "core/platform_channel.h"

#include <exception>

namespace couchwave {

std::unique_ptr<PlatformChannel> createPlatformChannel(StateContainer&)
{
    return std::make_unique<PlatformChannel>();
}

QCoro::Task<ChannelResult> PlatformChannel::invoke(QString method, QVariantMap args) const
{
    // Read once, so the whole call uses one handler even if setHandler runs meanwhile.
    PlatformChannelHandler* handler = m_handler;
    if (!handler)
        co_return ChannelResult::notImplemented();
    // An exception from starting or awaiting the handler becomes a "hostFailure" error with its
    // message.
    try {
        auto handling = handler->handle(std::move(method), std::move(args));
        co_return co_await handling;
    } catch (const std::exception& e) {
        co_return ChannelResult::error(QStringLiteral("hostFailure"), QString::fromUtf8(e.what()));
    }
}

} // namespace couchwave
