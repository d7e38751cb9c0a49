// couchwave-nowplaying: prints what plays now, read from the MPRIS players of the session
// bus, as one JSON object per line on standard output, once per interval (the first
// argument, in seconds), until it is killed.

#include "core/json_writer.h"
#include "mpris_players.h"

#include <QCoreApplication>
#include <QCoroTimer>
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
    const QString name = co_await players.choosePlayer();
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
    const QVariantMap metadata = metadataOf(player);
    if (name.isEmpty() || metadata.isEmpty()) {
        object.set("hasNowPlaying", false);
        co_return object;
    }
    object.set("hasNowPlaying", true)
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

QCoro::Task<void> run(double intervalSeconds)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emitLine(OrderedObject().set("ok", false).set("error", QStringLiteral("D-Bus session bus not available")));
        QCoreApplication::exit(1);
        co_return;
    }
    MprisPlayers players(bus);
    const auto interval = std::chrono::milliseconds(qint64(intervalSeconds * 1000));
    for (;;) {
        emitLine(co_await snapshot(players));
        co_await QCoro::sleepFor(interval);
    }
}

} // namespace

} // namespace couchwave

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto task = couchwave::run(couchwave::intervalFrom(app.arguments()));
    return app.exec();
}
