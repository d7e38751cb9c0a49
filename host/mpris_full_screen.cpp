/*
 * Toggles the full-screen property of the MPRIS player owned by a given process, over D-Bus.
 * toggle lists the bus names and keeps those with the player prefix. For each one it asks the bus
 * daemon which process owns it. For a match it reads the root interface's properties and sets
 * Fullscreen to the opposite of its current value. Every call is asynchronous with a one-second
 * timeout. A failed step moves on to the next name. The answer is true on the first successful set
 * and nullopt otherwise; it is never false.
 */
#include "mpris_full_screen.h"

#include "mpris_players.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusVariant>

namespace couchwave {

namespace {

// A player that hangs must not hold the toggle for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 1'000;

const QString kPlayerPrefix = QString::fromLatin1(MprisPlayers::kNamePrefix);
const QString kRootInterface = QString::fromLatin1(MprisPlayers::kRootInterface);

// A call to the bus daemon itself, used both to list names and to ask for the process that owns a
// name.
QDBusMessage busCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// Addresses the properties interface at the MPRIS object path of one player's bus name.
QDBusMessage propertiesCall(const QString& service, const QString& method)
{
    return QDBusMessage::createMethodCall(service, QString::fromLatin1(MprisPlayers::kObjectPath),
                                          QString::fromLatin1(MprisPlayers::kPropertiesInterface), method);
}

} // namespace

MprisFullScreen::MprisFullScreen(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QCoro::Task<std::optional<bool>> MprisFullScreen::toggle(qint64 pid)
{
    // A pid of 0 or less means the window did not tell its process, so no player can be matched
    // and nothing is sent.
    if (pid <= 0 || !m_bus.isConnected())
        co_return std::nullopt;
    QDBusPendingCall listing = m_bus.asyncCall(busCall(QStringLiteral("ListNames")), kCallTimeoutMs);
    const QDBusMessage names = co_await listing;
    // An error reply, or one without arguments, ends the search at once because there are no names
    // to try.
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty())
        co_return std::nullopt;

    // Names are tried in the order the bus lists them. Several players of one process are tried
    // one after another until a set succeeds.
    for (const QString& name : names.arguments().first().toStringList()) {
        if (!name.startsWith(kPlayerPrefix))
            continue;
        QDBusMessage owner = busCall(QStringLiteral("GetConnectionUnixProcessID"));
        owner << name;
        QDBusPendingCall askingPid = m_bus.asyncCall(owner, kCallTimeoutMs);
        const QDBusMessage ownerPid = co_await askingPid;
        // A name owned by another process, or whose owner could not be found, is skipped.
        if (ownerPid.type() != QDBusMessage::ReplyMessage || ownerPid.arguments().isEmpty()
            || ownerPid.arguments().first().toLongLong() != pid)
            continue;

        QDBusMessage getAll = propertiesCall(name, QStringLiteral("GetAll"));
        getAll << kRootInterface;
        QDBusPendingCall askingProperties = m_bus.asyncCall(getAll, kCallTimeoutMs);
        const QDBusMessage properties = co_await askingProperties;
        if (properties.type() != QDBusMessage::ReplyMessage || properties.arguments().isEmpty())
            continue;
        // The first argument of GetAll is the property map. A missing CanSetFullscreen reads as
        // false, and that player is skipped.
        const QVariantMap values = qdbus_cast<QVariantMap>(properties.arguments().first());
        if (!values.value(QStringLiteral("CanSetFullscreen")).toBool())
            continue;

        // A missing Fullscreen reads as false, so the set then asks for full screen. The new value
        // is wrapped in a D-Bus variant, as Set takes a variant.
        const bool fullScreen = values.value(QStringLiteral("Fullscreen")).toBool();
        QDBusMessage set = propertiesCall(name, QStringLiteral("Set"));
        set << kRootInterface << QStringLiteral("Fullscreen")
            << QVariant::fromValue(QDBusVariant(!fullScreen));
        QDBusPendingCall setting = m_bus.asyncCall(set, kCallTimeoutMs);
        const QDBusMessage reply = co_await setting;
        // A failed set does not end the search; the next matching name is tried.
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return true;
    }
    co_return std::nullopt;
}

} // namespace couchwave
