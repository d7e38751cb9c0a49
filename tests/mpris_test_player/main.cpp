// A small MPRIS media player for tests: it owns org.mpris.MediaPlayer2.<name> on the session
// bus, plays nothing, and counts the calls it receives. Tests steer it through the extra
// interface com.couchwave.TestPlayer (status, track, call counts).
//
// Usage: couchwave-test-player NAME [IDENTITY]

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QVariantMap>

#include <cstdio>

namespace {

// All three interfaces are exported on this single object path. The PropertiesChanged signals are
// sent from it as well.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

class Player : public QObject
{
    Q_OBJECT
public:
    Player(QString identity, QString desktopEntry) : identity(std::move(identity)), desktopEntry(std::move(desktopEntry)) {}

    void count(const QString& method) { ++calls[method]; }

    // Setting the status it already has sends no signal, so tests only see signals for real
    // changes.
    void setStatus(const QString& value)
    {
        if (status == value)
            return;
        status = value;
        announce({{QStringLiteral("PlaybackStatus"), status}});
    }

    // Always replaces the whole metadata map and announces it, even when the title and artist have
    // not changed. The track id is fixed.
    void setTrack(const QString& title, const QString& artist)
    {
        metadata = {
            {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/couchwave/track/1"))},
            {QStringLiteral("xesam:title"), title},
            {QStringLiteral("xesam:artist"), QStringList{artist}},
        };
        announce({{QStringLiteral("Metadata"), metadata}});
    }

    QString identity;
    QString desktopEntry;
    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    QHash<QString, int> calls;

private:
    // Sends the standard PropertiesChanged arguments: the player interface, the changed values,
    // and an empty list of invalidated properties.
    void announce(const QVariantMap& changed)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << kPlayerInterface << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
};

// Parented to the player, so Qt exports its slots and properties on the object registered in main.
class RootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
public:
    explicit RootAdaptor(Player* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString identity() const { return m_player->identity; }
    QString desktopEntry() const { return m_player->desktopEntry; }
    // Backs CanQuit, CanRaise and HasTrackList, which are all reported as false.
    bool no() const { return false; }
public Q_SLOTS:
    void Raise() { m_player->count(QStringLiteral("Raise")); }
    // Only counted; the process keeps running.
    void Quit() { m_player->count(QStringLiteral("Quit")); }

private:
    Player* m_player;
};

class PlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit PlayerAdaptor(Player* player) : QDBusAbstractAdaptor(player), m_player(player) {}
    QString playbackStatus() const { return m_player->status; }
    QVariantMap metadata() const { return m_player->metadata; }
    double rate() const { return 1.0; }
    bool yes() const { return true; }
public Q_SLOTS:
    // Goes from Playing to Paused, and from any other status, Stopped included, to Playing.
    void PlayPause()
    {
        m_player->count(QStringLiteral("PlayPause"));
        m_player->setStatus(m_player->status == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing"));
    }
    void Play()
    {
        m_player->count(QStringLiteral("Play"));
        m_player->setStatus(QStringLiteral("Playing"));
    }
    void Pause()
    {
        m_player->count(QStringLiteral("Pause"));
        m_player->setStatus(QStringLiteral("Paused"));
    }
    void Stop()
    {
        m_player->count(QStringLiteral("Stop"));
        m_player->setStatus(QStringLiteral("Stopped"));
    }
    // Next and Previous are only counted; the track stays the same.
    void Next() { m_player->count(QStringLiteral("Next")); }
    void Previous() { m_player->count(QStringLiteral("Previous")); }

private:
    Player* m_player;
};

class TestAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.couchwave.TestPlayer")
public:
    explicit TestAdaptor(Player* player) : QDBusAbstractAdaptor(player), m_player(player) {}
public Q_SLOTS:
    // Accepts any string without checking it, so tests can also set statuses that MPRIS does not
    // define.
    void SetPlaybackStatus(const QString& status) { m_player->setStatus(status); }
    void SetTrack(const QString& title, const QString& artist) { m_player->setTrack(title, artist); }
    // Returns 0 for a method that has never been called, because QHash::value gives a default int.
    int CallCount(const QString& method) { return m_player->calls.value(method); }

private:
    Player* m_player;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 for wrong usage, and 1 when the bus cannot be used.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: couchwave-test-player NAME [IDENTITY]\n");
        return 2;
    }
    const QString name = args.at(1);
    // IDENTITY defaults to NAME. With NAME "alpha" the desktop entry is couchwave-test-alpha.
    Player player(args.size() > 2 ? args.at(2) : name, QStringLiteral("couchwave-test-") + name);
    // The player owns the adaptors as their parent, so they are freed along with it.
    new RootAdaptor(&player);
    new PlayerAdaptor(&player);
    new TestAdaptor(&player);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so the service name only appears once the object
    // can answer. Because of the short-circuit, a failed object registration means the name is
    // never claimed.
    if (!bus.registerObject(kPath, &player) || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name)) {
        std::fprintf(stderr, "couchwave-test-player: cannot register on the session bus\n");
        return 1;
    }
    return app.exec();
}

#include "main.moc"
