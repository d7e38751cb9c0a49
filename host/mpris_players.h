#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantMap>

namespace couchwave {

// The MPRIS media players on a session bus, and which of them a media key acts on: the
// one that is playing, else the one most recently active, else none. Activity (a player
// appearing, or changing its status or track) is only seen while this object watches,
// so create it early and keep it.
class MprisPlayers : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kNamePrefix = "org.mpris.MediaPlayer2.";
    static constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr auto kRootInterface = "org.mpris.MediaPlayer2";
    static constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr auto kPropertiesInterface = "org.freedesktop.DBus.Properties";

    explicit MprisPlayers(QDBusConnection bus, QObject* parent = nullptr);

    bool isConnected() const { return m_bus.isConnected(); }

    // The bus name of the chosen player, or an empty text when there is none.
    QCoro::Task<QString> choosePlayer();

    // Calls a method without arguments of the player interface ("PlayPause", "Next",
    // "Previous") on the chosen player; false when there is no player or it answers an error.
    QCoro::Task<bool> callChosen(QString method);

    // All properties of one interface of a player; empty when they cannot be read.
    QCoro::Task<QVariantMap> properties(QString busName, QString interface);

private Q_SLOTS:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QDBusMessage& message);

private:
    QCoro::Task<QStringList> playerNames();
    QCoro::Task<QString> nameOwner(QString busName);
    void noteActivity(const QString& uniqueName) { m_activity.insert(uniqueName, ++m_activitySeq); }

    QDBusConnection m_bus;
    // Unique bus name -> sequence number of its latest activity; higher is more recent.
    QHash<QString, quint64> m_activity;
    quint64 m_activitySeq = 0;
};

} // namespace couchwave
