/*
 * Follows the MPRIS players on one bus connection, keyed by the unique name that owns each
 * player's bus name, and picks the one a media key should act on. The constructor subscribes to
 * owner changes and property announcements, then lists the players already running in a detached
 * task: learnNames maps each player name to its owner, askStatuses reads their playback status,
 * and only then is m_listed set. Announced status changes stamp a player with a rising sequence
 * number, and seeded numbers from an earlier watcher stand below them. choosePlayer and
 * recentPlayers order by these numbers, and callChosen turns D-Bus errors into MediaActionError
 * texts.
 */
#include "mpris_players.h"

#include "media_action_error.h"

#include "core/detached_task.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace couchwave {

namespace {

// Used here only for the failure message of the detached listing.
Q_LOGGING_CATEGORY(lcMediaPlayers, "MediaPlayers")

// A player that does not answer within this time is passed over; media keys must be quick.
constexpr int kCallTimeoutMs = 1'500;

// The bus daemon's service name doubles as its interface name in every call and subscription
// below.
const QString kDBusService = QStringLiteral("org.freedesktop.DBus");
const QString kDBusPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

MprisPlayers::MprisPlayers(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    // Without a connection nothing is watched or listed; choosePlayer, callChosen, playerNames and
    // properties each check the connection again and give up.
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kDBusService, kDBusPath, kDBusService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    // Subscribed from every sender on the MPRIS object path, so one subscription covers players
    // not yet known; the sender's unique name is read from the message later.
    m_bus.connect(QString(), QString::fromLatin1(kObjectPath), QString::fromLatin1(kPropertiesInterface),
        QStringLiteral("PropertiesChanged"), this, SLOT(onPropertiesChanged(QDBusMessage)));
    // Players that ran before us announce nothing until they change: their names are read
    // now, so that their first change is known by name, as the keys and the state know them.
    runDetached(listPlayers(), lcMediaPlayers(), QStringLiteral("Listing the media players failed:"));
}

// A key still waiting for the listing wakes and finds its players gone.
MprisPlayers::~MprisPlayers()
{
    m_listed.close();
}

QCoro::Task<void> MprisPlayers::listPlayers()
{
    // The task runs detached, so this object may be destroyed while it is suspended; each check of
    // self after an await stops it from touching freed members.
    QPointer<MprisPlayers> self(this);
    auto learning = learnNames();
    const QStringList owners = co_await learning;
    if (!self)
        co_return;
    // Listed once their statuses are in too: a key that waits for the listing then finds
    // them known and asks nobody again.
    auto statuses = askStatuses(owners);
    co_await statuses;
    if (!self)
        co_return;
    m_listed.set(true);
    // An empty bus at start announces nothing, but m_listed is still set so waiting keys go on.
    if (!owners.isEmpty())
        Q_EMIT playersChanged();
}

QCoro::Task<QStringList> MprisPlayers::learnNames()
{
    QPointer<MprisPlayers> self(this);
    // Returns only owners recorded by this call, so a later call from choosePlayer does not ask
    // statuses of players already known.
    auto listing = playerNames();
    const QStringList names = co_await listing;
    if (!self)
        co_return {};
    QList<QPair<QString, QDBusPendingCall>> asking;
    for (const QString& name : names) {
        // All GetNameOwner calls are sent before any reply is awaited, so the replies take one
        // timeout in total rather than one per name.
        QDBusMessage call
            = QDBusMessage::createMethodCall(kDBusService, kDBusPath, kDBusService, QStringLiteral("GetNameOwner"));
        call << name;
        asking.append({name, m_bus.asyncCall(call, kCallTimeoutMs)});
    }
    QStringList owners;
    for (auto& [name, calling] : asking) {
        const QDBusMessage reply = co_await calling;
        if (!self)
            co_return {};
        // An error or timeout skips that name; it is learnt later from NameOwnerChanged if it
        // still exists.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const QString owner = reply.arguments().constFirst().toString();
        // A name that changed owner meanwhile is already known by its new owner.
        if (owner.isEmpty() || std::any_of(m_players.cbegin(), m_players.cend(),
                                   [&](const Player& p) { return p.busName == name; }))
            continue;
        // operator[] keeps an entry made earlier by noteStatus for an owner whose name was not yet
        // known, so a status announced before the listing is kept.
        m_players[owner].busName = name;
        owners << owner;
    }
    co_return owners;
}

// owners is taken by value because a coroutine keeps its own copy in its frame, whereas a
// reference could dangle after the first suspension.
QCoro::Task<void> MprisPlayers::askStatuses(QStringList owners)
{
    QPointer<MprisPlayers> self(this);
    QList<QPair<QString, QDBusPendingCall>> asking;
    for (const QString& owner : owners) {
        QDBusMessage call = QDBusMessage::createMethodCall(owner, QString::fromLatin1(kObjectPath),
            QString::fromLatin1(kPropertiesInterface), QStringLiteral("Get"));
        call << QString::fromLatin1(kPlayerInterface) << QStringLiteral("PlaybackStatus");
        asking.append({owner, m_bus.asyncCall(call, kCallTimeoutMs)});
    }
    // Sent together, so waiting for each in turn takes one limit at most.
    for (auto& [owner, calling] : asking) {
        const QDBusMessage reply = co_await calling;
        if (!self)
            co_return;
        // A player that left during the wait was removed by onNameOwnerChanged; without the
        // contains check, noteStatus would bring back an entry for it.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && m_players.contains(owner))
            noteStatus(owner, qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString(), false);
    }
}

// An empty oldOwner means the name was just taken and an empty newOwner means it was released. A
// player starting gives an entry for its new owner; a player quitting loses its entry, status and
// stamp, and playerLeft is sent. When both are set, the old entry goes, so the new owner starts
// with no status.
void MprisPlayers::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!name.startsWith(QLatin1String(kNamePrefix)))
        return;
    if (!oldOwner.isEmpty())
        m_players.remove(oldOwner);
    if (!newOwner.isEmpty())
        m_players[newOwner].busName = name;
    if (!oldOwner.isEmpty())
        Q_EMIT playerLeft(name);
    Q_EMIT playersChanged();
}

void MprisPlayers::onPropertiesChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    // The first argument is the interface whose properties changed and the second is its map of
    // changed values, which arrives as a D-Bus argument and needs qdbus_cast.
    if (args.size() < 2 || args.at(0).toString() != QLatin1String(kPlayerInterface))
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    const QString statusKey = QStringLiteral("PlaybackStatus");
    if (changed.contains(statusKey))
        noteStatus(message.service(), changed.value(statusKey).toString(), true);
    // A track change alone sends playersChanged but leaves the player's place in the order as it
    // was.
    if (changed.contains(statusKey) || changed.contains(QStringLiteral("Metadata")))
        Q_EMIT playersChanged();
}

void MprisPlayers::noteStatus(const QString& owner, const QString& status, bool announced)
{
    if (owner.isEmpty() || status.isEmpty())
        return;
    // operator[] creates an entry for an unknown owner; with no bus name it is skipped by
    // choosePlayer and recentPlayers until its name is learnt.
    Player& player = m_players[owner];
    // A status read on our own is no change of state: only announcements order players.
    if (announced && player.status != status)
        player.changed = ++m_sequence;
    player.status = status;
}

quint64 MprisPlayers::changeOf(const QString& owner, const QString& busName) const
{
    // The player's own stamp wins; otherwise the number seeded for its bus name; otherwise 0, the
    // lowest rank.
    const auto found = m_players.constFind(owner);
    if (found != m_players.cend() && found->changed > 0)
        return found->changed;
    return m_seeded.value(busName, 0);
}

QStringList MprisPlayers::recentPlayers() const
{
    // For example, seeding ["…a", "…b"] gives a=2 and b=1; an announcement from b then stamps 3,
    // so the result is b, a. Names with neither a seed nor a stamp are left out.
    QHash<QString, quint64> latest = m_seeded;
    for (const Player& player : m_players) {
        if (!player.busName.isEmpty() && player.changed > 0)
            latest.insert(player.busName, std::max(player.changed, latest.value(player.busName, 0)));
    }
    QStringList names = latest.keys();
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return latest.value(a) > latest.value(b);
    });
    return names;
}

void MprisPlayers::seedRecent(const QStringList& busNames)
{
    // The first name gets the count and the last gets 1, so every seeded name ranks above 0 ("none
    // seen"). A name without the prefix is skipped but still uses up its position.
    const quint64 count = quint64(busNames.size());
    for (qsizetype i = 0; i < busNames.size(); ++i) {
        if (busNames.at(i).startsWith(QLatin1String(kNamePrefix)))
            m_seeded.insert(busNames.at(i), count - quint64(i));
    }
    // max keeps m_sequence from going down when changes were already stamped before seeding.
    m_sequence = std::max(m_sequence, count);
}

std::optional<QString> MprisPlayers::knownStatus(const QString& busName) const
{
    // m_players is keyed by owner, so a bus name needs a scan. A player that is known but whose
    // status was never read gives none, the same as an unknown player.
    for (const Player& player : m_players) {
        if (player.busName == busName)
            return player.status;
    }
    return std::nullopt;
}

QHash<QString, QString> MprisPlayers::knownStatuses() const
{
    QHash<QString, QString> statuses;
    for (const Player& player : m_players) {
        if (!player.busName.isEmpty() && player.status)
            statuses.insert(player.busName, *player.status);
    }
    return statuses;
}

bool MprisPlayers::mayBePresent(const QString& busName) const
{
    if (m_listed.isOpen())
        return true;
    return std::any_of(m_players.cbegin(), m_players.cend(), [&](const Player& p) { return p.busName == busName; });
}

QCoro::Task<QStringList> MprisPlayers::playerNames()
{
    if (!m_bus.isConnected())
        co_return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kDBusService, kDBusPath, kDBusService, QStringLiteral("ListNames"));
    QDBusPendingCall calling = m_bus.asyncCall(call, kCallTimeoutMs);
    const QDBusMessage reply = co_await calling;
    // An error or a timeout looks the same as an empty bus.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return {};
    QStringList names = reply.arguments().constFirst().toStringList();
    names.removeIf([](const QString& name) { return !name.startsWith(QLatin1String(kNamePrefix)); });
    // Sorted, so names are asked in a fixed order.
    names.sort();
    co_return names;
}

QCoro::Task<QVariantMap> MprisPlayers::properties(QString busName, QString interface)
{
    if (!m_bus.isConnected())
        co_return {};
    QDBusMessage call = QDBusMessage::createMethodCall(busName, QString::fromLatin1(kObjectPath),
        QString::fromLatin1(kPropertiesInterface), QStringLiteral("GetAll"));
    call << interface;
    QDBusPendingCall calling = m_bus.asyncCall(call, kCallTimeoutMs);
    const QDBusMessage reply = co_await calling;
    // A failed or timed-out read gives an empty map, the same as a player with no properties.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return {};
    co_return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QCoro::Task<QString> MprisPlayers::choosePlayer()
{
    if (!m_bus.isConnected())
        co_return QString();
    QPointer<MprisPlayers> self(this);
    // The wait is on a copy kept in this coroutine's frame; the destructor closing m_listed is
    // what wakes it when this object goes.
    OneShot<bool> listed = m_listed;
    auto waitingForList = listed.wait();
    co_await waitingForList;
    if (!self)
        co_return QString();
    const auto named = [](const Player& player) { return !player.busName.isEmpty(); };
    // A player that came a moment ago may not have been heard of yet.
    if (std::none_of(m_players.cbegin(), m_players.cend(), named)) {
        auto learning = learnNames();
        co_await learning;
        if (!self)
            co_return QString();
    }
    const bool anyKnown = std::any_of(m_players.cbegin(), m_players.cend(),
        [&](const Player& player) { return named(player) && player.status; });
    // Players are asked only when no named player has a status. Once one is known, the others
    // count as not playing rather than being asked.
    if (!anyKnown) {
        QStringList owners;
        for (auto it = m_players.cbegin(); it != m_players.cend(); ++it) {
            if (!it->busName.isEmpty())
                owners << it.key();
        }
        auto asking = askStatuses(owners);
        co_await asking;
        if (!self)
            co_return QString();
    }
    struct Candidate
    {
        QString name;
        bool playing;
        quint64 changed;
    };
    QList<Candidate> candidates;
    for (auto it = m_players.cbegin(); it != m_players.cend(); ++it) {
        if (!it->busName.isEmpty())
            candidates.append({it->busName, it->status == QLatin1String("Playing"), changeOf(it.key(), it->busName)});
    }
    if (candidates.isEmpty())
        co_return QString();
    // The latest change of state first, then playing; names keep ties stable.
    const auto best = std::max_element(candidates.cbegin(), candidates.cend(), [](const Candidate& a, const Candidate& b) {
        // max_element keeps the greatest, so a higher stamp wins. At equal stamps a playing player
        // wins, and then the smaller name wins, because a name greater than another compares as
        // less. For example, "…a" paused and "…b" playing, both unstamped, give "…b"; if "…a" then
        // announces a change, it wins even though it is paused.
        if (a.changed != b.changed)
            return a.changed < b.changed;
        if (a.playing != b.playing)
            return b.playing;
        return a.name > b.name;
    });
    co_return best->name;
}

QCoro::Task<void> MprisPlayers::callChosen(QString method)
{
    if (!m_bus.isConnected())
        throw MediaActionError(QString::fromLatin1(kNoBus));
    QPointer<MprisPlayers> self(this);
    auto choosing = choosePlayer();
    const QString player = co_await choosing;
    // A destroyed watcher and an empty bus both report that no player runs.
    if (!self || player.isEmpty())
        throw MediaActionError(QString::fromLatin1(kNoPlayer));
    const QDBusMessage call = QDBusMessage::createMethodCall(player, QString::fromLatin1(kObjectPath),
        QString::fromLatin1(kPlayerInterface), method);
    QDBusPendingCall calling = m_bus.asyncCall(call, kCallTimeoutMs);
    const QDBusMessage reply = co_await calling;
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return;
    const QString error = reply.errorName();
    // A player that gives no answer within kCallTimeoutMs is reported as not answering rather than
    // as refusing.
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || error == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        throw MediaActionError(QString::fromLatin1(kNoAnswer));
    // It left between the choice and the call.
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        throw MediaActionError(QString::fromLatin1(kNoPlayer));
    const QString detail = reply.errorMessage();
    // Any other error adds the player's message after a colon, or stands alone when the player
    // gave no message.
    throw MediaActionError(QString::fromLatin1(kRefused) + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

} // namespace couchwave
