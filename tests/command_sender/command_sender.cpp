// Sends media commands to this configuration's paired device through the application's own
// command client, so they are recorded in its history as the application records them, and
// leaves once the history is stored. The robot runs it between two runs of an instance
// (never beside it: the instance owns its store while it runs).
//
//   couchwave_command_sender ACTION...   (playPause, next, ..., or openUrl=URL)
//
// Prints "SENT ACTION" or "FAILED ACTION: reason" per action. Only ever run inside a test
// network namespace.

#include "core/core_providers.h"
#include "core/enums.h"
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "headless/headless_program.h"
#include "protocol/command_client.h"
#include "wiring/app_providers.h"

#include <QCoroTask>

namespace couchwave {
namespace {

QCoro::Task<bool> sendOne(CommandClient& client, const Device& target, const QString& given)
{
    const qsizetype equals = given.indexOf(u'=');
    const QString name = equals < 0 ? given : given.left(equals);
    const std::optional<MediaAction> action = enumFromName<MediaAction>(name);
    if (!action) {
        say(QStringLiteral("FAILED %1: no such action").arg(given));
        co_return false;
    }
    try {
        if (*action == MediaAction::openUrl) {
            auto sending = client.openUrl(target, given.mid(equals + 1));
            co_await sending;
        } else {
            auto sending = client.sendMediaAction(*action, target);
            co_await sending;
        }
        say(QStringLiteral("SENT %1").arg(given));
        co_return true;
    } catch (const std::exception& e) {
        say(QStringLiteral("FAILED %1: %2").arg(given, QString::fromUtf8(e.what())));
        co_return false;
    }
}

// Throws when there is no paired device to send to.
QCoro::Task<void> sendAll(QStringList actions, StateContainer& container)
{
    const QList<FavoriteDevice> paired = container.read(favoriteDevicesProvider).state();
    if (paired.isEmpty())
        throw std::runtime_error("no paired device");
    const Device target = deviceFromFavorite(paired.first(), paired.first().ip);
    CommandClient& client = container.read(commandClientProvider);
    int code = 0;
    for (const QString& action : actions) {
        auto sending = sendOne(client, target, action);
        if (!co_await sending)
            code = 1;
    }
    // Changes are stored in order: once this one is, every entry recorded above is.
    auto stored = container.read(historyProvider).mutate([](const MediaHistoryEntry&) { return false; });
    co_await stored;
    QCoreApplication::exit(code);
}

} // namespace
} // namespace couchwave

int main(int argc, char** argv)
{
    using namespace couchwave;
    HeadlessProgram program(argc, argv);
    const QStringList actions = program.application().arguments().mid(1);
    return program.exec([&](StateContainer& container) { return sendAll(actions, container); });
}
