#include "mpris_players.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QPointer>

#include <algorithm>

namespace couchwave {

namespace {

// A player that does not answer within this time is passed over; media keys must be quick.
constexpr int kCallTimeoutMs = 1'500;

const QString kDBusService = QStringLiteral("org.freedesktop.DBus");
const QString kDBusPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

MprisPlayers::MprisPlayers(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kDBusService, kDBusPath, kDBusService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    m_bus.connect(QString(), QString::fromLatin1(kObjectPath), QString::fromLatin1(kPropertiesInterface),
        QStringLiteral("PropertiesChanged"), this, SLOT(onPropertiesChanged(QDBusMessage)));
}

void MprisPlayers::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!name.startsWith(QLatin1String(kNamePrefix)))
        return;
    if (!oldOwner.isEmpty())
        m_activity.remove(oldOwner);
    if (!newOwner.isEmpty())
        noteActivity(newOwner);
}

void MprisPlayers::onPropertiesChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != QLatin1String(kPlayerInterface))
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    if (changed.contains(QStringLiteral("PlaybackStatus")) || changed.contains(QStringLiteral("Metadata")))
        noteActivity(message.service());
}

QCoro::Task<QStringList> MprisPlayers::playerNames()
{
    if (!m_bus.isConnected())
        co_return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kDBusService, kDBusPath, kDBusService, QStringLiteral("ListNames"));
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return {};
    QStringList names = reply.arguments().constFirst().toStringList();
    names.removeIf([](const QString& name) { return !name.startsWith(QLatin1String(kNamePrefix)); });
    names.sort();
    co_return names;
}

QCoro::Task<QString> MprisPlayers::nameOwner(QString busName)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kDBusService, kDBusPath, kDBusService, QStringLiteral("GetNameOwner"));
    call << busName;
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return QString();
    co_return reply.arguments().constFirst().toString();
}

QCoro::Task<QVariantMap> MprisPlayers::properties(QString busName, QString interface)
{
    if (!m_bus.isConnected())
        co_return {};
    QDBusMessage call = QDBusMessage::createMethodCall(busName, QString::fromLatin1(kObjectPath),
        QString::fromLatin1(kPropertiesInterface), QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return {};
    co_return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QCoro::Task<QString> MprisPlayers::choosePlayer()
{
    struct Candidate
    {
        QString name;
        bool playing;
        quint64 activity;
    };
    QPointer<MprisPlayers> self(this);
    QList<Candidate> candidates;
    const QStringList names = co_await playerNames();
    for (const QString& name : names) {
        if (!self)
            co_return QString();
        auto asking = nameOwner(name);
        const QString owner = co_await asking;
        if (!self)
            co_return QString();
        if (owner.isEmpty())
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(kObjectPath),
            QString::fromLatin1(kPropertiesInterface), QStringLiteral("Get"));
        call << QString::fromLatin1(kPlayerInterface) << QStringLiteral("PlaybackStatus");
        const QDBusMessage reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
        if (!self)
            co_return QString();
        QString status;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            status = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
        candidates.append({name, status == QLatin1String("Playing"), m_activity.value(owner, 0)});
    }
    if (candidates.isEmpty())
        co_return QString();
    // Playing first, then the most recent activity; names keep ties stable.
    const auto best = std::max_element(candidates.cbegin(), candidates.cend(), [](const Candidate& a, const Candidate& b) {
        if (a.playing != b.playing)
            return b.playing;
        if (a.activity != b.activity)
            return a.activity < b.activity;
        return a.name > b.name;
    });
    co_return best->name;
}

QCoro::Task<bool> MprisPlayers::callChosen(QString method)
{
    QPointer<MprisPlayers> self(this);
    const QString player = co_await choosePlayer();
    if (!self || player.isEmpty())
        co_return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(player, QString::fromLatin1(kObjectPath),
        QString::fromLatin1(kPlayerInterface), method);
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kCallTimeoutMs);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace couchwave
