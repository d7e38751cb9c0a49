#pragma once

#include "core/one_shot.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace couchwave {

// The MPRIS media players on a session bus, and which of them a media key acts on: the one
// whose playback state changed last (by our key or by the user, as the desktop's own media
// keys do), else the one that is playing, else the first by name. Changes are only seen while
// this object watches, so create it early and keep it; a watcher that starts later can be
// handed an earlier watcher's order (seedRecent). The players' names are listed once at
// start and then followed on the bus, and the playback states they announce are kept, so a
// key is sent without asking anyone first.
class MprisPlayers : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kNamePrefix = "org.mpris.MediaPlayer2.";
    static constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr auto kRootInterface = "org.mpris.MediaPlayer2";
    static constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr auto kPropertiesInterface = "org.freedesktop.DBus.Properties";

    static constexpr auto kNoBus = "No D-Bus session bus is reachable, so no media player can be found";
    static constexpr auto kNoPlayer = "No media player is running";
    static constexpr auto kRefused = "The media player refused the command";
    static constexpr auto kNoAnswer = "The media player did not answer";

    explicit MprisPlayers(QDBusConnection bus, QObject* parent = nullptr);
    ~MprisPlayers() override;

    bool isConnected() const { return m_bus.isConnected(); }

    // The bus name of the chosen player, or an empty text when there is none. Chooses from
    // the announced states; only when none is known are all players asked at once.
    QCoro::Task<QString> choosePlayer();

    // Calls a method without arguments of the player interface ("PlayPause", "Next",
    // "Previous") on the chosen player. Throws MediaActionError with the reason when there
    // is no player, or it answers an error or nothing.
    QCoro::Task<void> callChosen(QString method);

    // All properties of one interface of a player; empty when they cannot be read.
    QCoro::Task<QVariantMap> properties(QString busName, QString interface);

    // The bus names of the players whose playback state changed while watched (or seeded),
    // the latest change first.
    QStringList recentPlayers() const;
    // Takes an earlier watcher's order (recentPlayers), below every change seen here.
    void seedRecent(const QStringList& busNames);
    // The playback status ("Playing", "Paused", "Stopped") a player last announced or
    // answered; none when it has not been seen.
    std::optional<QString> knownStatus(const QString& busName) const;
    // The same for every player whose status is known, by bus name.
    QHash<QString, QString> knownStatuses() const;
    // False once the player of this bus name is known to have left (or never came); true
    // while the players on the bus at start are still being listed.
    bool mayBePresent(const QString& busName) const;

Q_SIGNALS:
    // A player came, went, or announced a new status or track.
    void playersChanged();
    // The player of this bus name has left the bus.
    void playerLeft(const QString& busName);

private Q_SLOTS:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QDBusMessage& message);

private:
    struct Player
    {
        QString busName;
        std::optional<QString> status;
        // Sequence number of its latest playback-state change; 0 for none seen.
        quint64 changed = 0;
    };

    QCoro::Task<void> listPlayers();
    // Lists the players on the bus and learns their owners; the owners newly learnt.
    QCoro::Task<QStringList> learnNames();
    QCoro::Task<QStringList> playerNames();
    // Asks the playback status of every given player at once, within one limit.
    QCoro::Task<void> askStatuses(QStringList owners);
    void noteStatus(const QString& owner, const QString& status, bool announced);
    quint64 changeOf(const QString& owner, const QString& busName) const;

    QDBusConnection m_bus;
    // Unique bus name -> what is known of the player that owns it.
    QHash<QString, Player> m_players;
    // Bus names handed over by an earlier watcher -> their sequence numbers, below ours.
    QHash<QString, quint64> m_seeded;
    quint64 m_sequence = 0;
    // Set once the players on the bus at start are known.
    OneShot<bool> m_listed;
};

} // namespace couchwave
