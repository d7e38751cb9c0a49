// couchwave-nowplaying: prints what plays now, read from the MPRIS players of the session
// bus, as one JSON object per line on standard output, once per interval (the first
// argument, in seconds) and at once when a player changes, until it is killed. Further
// arguments are the bus names of the players that changed last, newest first, as the host
// has seen them, so that both pick the same player.

#include "core/json_writer.h"
#include "mpris_players.h"

#include <QCoreApplication>
#include <QTimer>
#include <QDBusArgument>
#include <QDBusConnection>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace couchwave {

namespace {

constexpr double kDefaultIntervalSeconds = 1.5;

// One snapshot: members in the order they are set, as the reader's users expect them.
class OrderedObject
{
public:
    OrderedObject() { m_writer.beginObject(); }

    OrderedObject& set(const char* key, bool value) { return member(key).m_writer.boolean(value), *this; }
    OrderedObject& set(const char* key, double value) { return member(key).m_writer.real(value), *this; }
    OrderedObject& set(const char* key, const QString& value) { return member(key).m_writer.string(value), *this; }
    // Text, or null when absent.
    OrderedObject& set(const char* key, const std::optional<QString>& value)
    {
        member(key);
        if (value)
            m_writer.string(*value);
        else
            m_writer.null();
        return *this;
    }
    OrderedObject& setNull(const char* key) { return member(key).m_writer.null(), *this; }

    QByteArray line() const
    {
        JsonWriter closed = m_writer;
        closed.endObject();
        return closed.bytes() + '\n';
    }

private:
    OrderedObject& member(const char* key)
    {
        m_writer.key(QLatin1String(key));
        return *this;
    }
    JsonWriter m_writer;
};

void emitLine(const OrderedObject& object)
{
    const QByteArray line = object.line();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

std::optional<QString> textOrNull(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QStringList && !value.toStringList().isEmpty())
        return value.toStringList().join(QStringLiteral(", "));
    return std::nullopt;
}

QVariantMap metadataOf(const QVariantMap& player)
{
    const QVariant metadata = player.value(QStringLiteral("Metadata"));
    if (metadata.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(metadata);
    return metadata.toMap();
}

QCoro::Task<OrderedObject> snapshot(MprisPlayers& players)
{
    OrderedObject object;
    object.set("ok", true);
    auto choosing = players.choosePlayer();
    const QString name = co_await choosing;
    QVariantMap root;
    QVariantMap player;
    if (!name.isEmpty()) {
        auto readingRoot = players.properties(name, QString::fromLatin1(MprisPlayers::kRootInterface));
        root = co_await readingRoot;
        auto readingPlayer = players.properties(name, QString::fromLatin1(MprisPlayers::kPlayerInterface));
        player = co_await readingPlayer;
    }
    if (name.isEmpty()) {
        object.setNull("appName").setNull("bundleId");
    } else {
        object.set("appName", textOrNull(root.value(QStringLiteral("Identity"))));
        const std::optional<QString> desktopEntry = textOrNull(root.value(QStringLiteral("DesktopEntry")));
        object.set("bundleId", desktopEntry.value_or(name.mid(qsizetype(qstrlen(MprisPlayers::kNamePrefix)))));
    }
    object.set("busName", name.isEmpty() ? std::optional<QString>() : std::optional<QString>(name));
    const QVariantMap metadata = metadataOf(player);
    if (name.isEmpty()) {
        object.set("hasNowPlaying", false);
        co_return object;
    }
    // A player that publishes no track still tells whether it plays.
    object.set("hasNowPlaying", !metadata.isEmpty())
        .set("title", textOrNull(metadata.value(QStringLiteral("xesam:title"))))
        .set("artist", textOrNull(metadata.value(QStringLiteral("xesam:artist"))))
        .set("album", textOrNull(metadata.value(QStringLiteral("xesam:album"))));

    const QVariant status = player.value(QStringLiteral("PlaybackStatus"));
    const QString statusText = status.toString();
    if (status.typeId() != QMetaType::QString || statusText.isEmpty()) {
        object.setNull("playbackRate").set("playbackState", QStringLiteral("unknown"));
    } else if (statusText == QLatin1String("Playing")) {
        const double rate = player.value(QStringLiteral("Rate"), 1.0).toDouble();
        object.set("playbackRate", rate > 0 ? rate : 1.0).set("playbackState", QStringLiteral("playing"));
    } else {
        object.set("playbackRate", 0.0).set("playbackState", QStringLiteral("paused"));
    }
    co_return object;
}

double intervalFrom(const QStringList& args)
{
    const double value = args.size() > 1 ? args.at(1).toDouble() : 0.0;
    return std::isnan(value) || value <= 0 ? kDefaultIntervalSeconds : value;
}

std::chrono::milliseconds intervalOf(double seconds)
{
    return std::chrono::milliseconds(qint64(seconds * 1000));
}

// Prints a snapshot every interval and whenever a player changes; changes that come while
// a snapshot is read are folded into one more snapshot right after it.
class Printer : public QObject
{
public:
    Printer(MprisPlayers& players, std::chrono::milliseconds interval) : m_players(players)
    {
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, &Printer::request);
        connect(&m_players, &MprisPlayers::playersChanged, this, &Printer::request);
        m_timer.start();
        request();
    }

private:
    void request()
    {
        if (m_printing) {
            m_again = true;
            return;
        }
        print();
    }

    QCoro::Task<void> print()
    {
        m_printing = true;
        do {
            m_again = false;
            auto reading = snapshot(m_players);
            emitLine(co_await reading);
        } while (m_again);
        m_printing = false;
    }

    MprisPlayers& m_players;
    QTimer m_timer;
    bool m_printing = false;
    bool m_again = false;
};

} // namespace

} // namespace couchwave

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Decided before the event loop runs: an exit() asked for before exec() would be lost.
    if (!bus.isConnected()) {
        couchwave::emitLine(couchwave::OrderedObject().set("ok", false).set(
            "error", QStringLiteral("D-Bus session bus not available")));
        return 1;
    }
    couchwave::MprisPlayers players(bus);
    players.seedRecent(app.arguments().mid(2));
    couchwave::Printer printer(players, couchwave::intervalOf(couchwave::intervalFrom(app.arguments())));
    return app.exec();
}
