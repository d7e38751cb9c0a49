/*
 * Brings the host's launch-at-login registration in line with the wanted value through two
 * platform-channel calls: a read, then a change only when the read differs. A failed or
 * unimplemented call becomes a warning and a false result.
 */
#include "desktop/autostart.h"

#include "core/platform_channel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAutoStart, "AutoStartHelper")

namespace couchwave {
namespace {

// An unimplemented call is named as such; any other failure reads as its code, a colon and its
// message.
QString failureText(const ChannelResult& result)
{
    if (result.isNotImplemented())
        return QStringLiteral("not implemented");
    return result.errorCode() + QStringLiteral(": ") + result.errorMessage();
}

} // namespace

QCoro::Task<bool> applyAutostart(bool enable, const PlatformChannel& channel)
{
    auto asking = channel.invoke(QStringLiteral("launchAtLoginIsEnabled"));
    const ChannelResult current = co_await asking;
    if (current.isError() || current.isNotImplemented()) {
        qCWarning(lcAutoStart).noquote() << "Could not init auto start" << failureText(current);
        co_return false;
    }
    // A missing answer counts as not registered.
    if (current.isTrue() == enable)
        co_return true;
    QVariantMap args;
    args.insert(QStringLiteral("enable"), enable);
    auto changing = channel.invoke(QStringLiteral("launchAtLoginEnable"), args);
    const ChannelResult changed = co_await changing;
    if (changed.isError() || changed.isNotImplemented()) {
        qCWarning(lcAutoStart).noquote() << "Could not init auto start" << failureText(changed);
        co_return false;
    }
    co_return true;
}

} // namespace couchwave
