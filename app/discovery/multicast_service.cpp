/*
 * Sends and receives UDP presence announcements. announce binds a short-lived socket and writes a
 * payload with the fingerprint and API port, or without a port for an exit, on each usable
 * interface. When no interface succeeds it tries the default route, and it can repeat the whole
 * send with short gaps. Each announcement also refreshes the prepared exit datagram. The listener
 * binds the shared group port, joins the group on each interface and hands every datagram to
 * onDatagram without waiting; onDatagram passes exits and endpoint announcements to the registry.
 * Listener starts and stops run one after another through m_operations. The interface list is
 * cached briefly and dropped by restartListener.
 */
#include "discovery/multicast_service.h"

#include "core/detached_task.h"
#include "core/network_log_notifier.h"
#include "core/owned_sleep.h"
#include "core/settings_state.h"
#include "discovery/announcement.h"
#include "discovery/nearby_registry.h"
#include "discovery/running_server.h"

#include <QNetworkDatagram>

#include <stdexcept>

namespace couchwave {

Q_LOGGING_CATEGORY(lcMulticast, "Multicast")

namespace {

constexpr int kMulticastTtl = 1;

class MulticastError : public std::runtime_error
{
public:
    explicit MulticastError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

void addOnce(QStringList& names, const QString& name)
{
    if (!names.contains(name))
        names.append(name);
}

QString joinedOrNone(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("no interface") : names.join(QStringLiteral(", "));
}

std::optional<QHostAddress> groupAddress(const QString& text)
{
    QHostAddress group;
    if (!group.setAddress(text) || group.protocol() != QAbstractSocket::IPv4Protocol
        || !group.isMulticast())
        return std::nullopt;
    return group;
}

// With loopback off, this host's own sockets do not receive the datagrams. A TTL of 1 keeps them
// on the local link.
void limitToLink(QUdpSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, kMulticastTtl);
}

QString ipv4Text(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

MulticastService::MulticastService(const Notifier<SettingsState>& settings, NearbyRegistry& registry,
    const RunningServer& server, QString ownFingerprint, NetworkLogNotifier& networkLog, const Clock& clock,
    MulticastInterfaceLister interfaces, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_registry(registry)
    , m_server(server)
    , m_ownFingerprint(std::move(ownFingerprint))
    , m_networkLog(networkLog)
    , m_clock(clock)
    , m_lister(std::move(interfaces))
{
}

MulticastService::~MulticastService() = default;

QCoro::Task<bool> MulticastService::restartListener()
{
    // The next interface list is read fresh: the network has just changed.
    forgetInterfaces();
    // When discovery or the multicast-scan setting is off, the listener is stopped and false is
    // returned. Otherwise startListener replaces any listener that is already running.
    if (!m_registry.isDiscoveryEnabled() || !m_settings.state().multicastScan) {
        auto stopping = stopListener();
        co_await stopping;
        co_return false;
    }
    auto starting = startListener();
    co_await starting;
    co_return true;
}

void MulticastService::announcePresence(bool force, bool repeat)
{
    if (!m_registry.isDiscoveryEnabled())
        return;
    // Not waited for; the announcement logs its own failures.
    runDetached(announce(false, force, repeat), lcMulticast(), QStringLiteral("Announcing failed:"));
}

void MulticastService::prepareExitDatagram(const QHostAddress& group, int port,
    const QList<MulticastInterface>& interfaces)
{
    // The addresses are stored now so that ExitDatagram can later send on the same interfaces
    // without the event loop.
    std::vector<quint32> addresses;
    for (const MulticastInterface& iface : interfaces)
        addresses.push_back(iface.address.toIPv4Address());
    // The payload has no port, which is what marks it as an exit announcement.
    m_exitDatagram.prepare(announcementPayload(m_ownFingerprint, std::nullopt), group.toIPv4Address(), quint16(port),
        std::move(addresses));
}

void MulticastService::log(const QString& line)
{
    m_networkLog.addLine(line);
}

int MulticastService::destinationPort() const
{
    // The multicast port setting, or else the server port setting. Example: port 8443 with no
    // multicast port gives 8443.
    return m_settings.state().multicastPort.value_or(m_settings.state().port);
}

QList<MulticastInterface> MulticastService::usableInterfaces()
{
    const qint64 now = m_clock.monotonicMs();
    // The cache is reused for up to kInterfaceCacheMs. Example: read at 1000 ms, a call at 5999 ms
    // returns the cache, a call at 6000 ms lists again.
    if (m_interfaceCache && now - m_interfaceCacheAt < kInterfaceCacheMs)
        return *m_interfaceCache;
    QList<MulticastInterface> usable;
    const QList<MulticastInterface> all = m_lister();
    for (const MulticastInterface& iface : all) {
        // The lister can be injected, so the name rule is applied here as well.
        if (isUsableInterfaceName(iface.name))
            usable.append(iface);
    }
    m_interfaceCache = usable;
    m_interfaceCacheAt = now;
    return usable;
}

QCoro::Task<void> MulticastService::announce(bool exit, bool force, bool repeat)
{
    if (!exit) {
        // Regular announcements need discovery on and a running server, and an unforced one is
        // skipped within kAnnounceSpacingMs of the last. Example: last at 20000 ms, an unforced
        // call at 25000 ms returns. Exit announcements skip all three checks.
        if (!m_registry.isDiscoveryEnabled() || !m_server.runningPort())
            co_return;
        if (!force && m_lastAnnouncementAt
            && m_clock.monotonicMs() - *m_lastAnnouncementAt < kAnnounceSpacingMs)
            co_return;
    }
    // The socket lives in this frame, so it is closed however the announcement ends.
    QUdpSocket socket;
    const QString groupText = m_settings.state().multicastGroup;
    const int port = destinationPort();
    const int apiPort = m_server.runningPort().value_or(m_settings.state().port);
    try {
        if (!socket.bind(QHostAddress::AnyIPv4, 0))
            throw MulticastError(socket.errorString());
        limitToLink(socket);
        const QByteArray payload = announcementPayload(m_ownFingerprint,
            exit ? std::nullopt : std::optional<int>(apiPort));
        const std::optional<QHostAddress> group = groupAddress(groupText);
        if (!group)
            throw MulticastError(QStringLiteral("Invalid multicast group ") + groupText);
        // An exit or non-repeating announcement is sent once. A repeating one is sent kRepeatCount
        // (3) times, kRepeatGap (120 ms) apart.
        const int sends = (exit || !repeat) ? 1 : kRepeatCount;
        const QList<MulticastInterface> interfaces = usableInterfaces();
        // Refreshed on every announcement, so sendExitWithoutLoop targets the group, port and
        // interfaces the latest one used.
        prepareExitDatagram(*group, port, interfaces);
        // Stamped before sending, so the spacing also covers the repeat gaps: an unforced call
        // during them returns early.
        if (!exit)
            m_lastAnnouncementAt = m_clock.monotonicMs();

        QStringList used;
        for (int i = 0; i < sends; ++i) {
            bool sent = false;
            for (const MulticastInterface& iface : interfaces) {
                socket.setMulticastInterface(iface.interface);
                // A send counts only when the whole payload was written.
                if (socket.writeDatagram(payload, *group, quint16(port)) == payload.size()) {
                    sent = true;
                    addOnce(used, iface.name);
                } else {
                    qCWarning(lcMulticast).noquote()
                        << "Failed to send multicast on" << iface.name << socket.errorString();
                }
            }
            // The default-route fallback is used per round, only when no interface succeeded,
            // including when the list is empty.
            if (!sent) {
                // Let the routing table choose, as a last resort.
                socket.setMulticastInterface(QNetworkInterface());
                if (socket.writeDatagram(payload, *group, quint16(port)) == payload.size())
                    addOnce(used, QStringLiteral("default route"));
            }
            if (i + 1 < sends) {
                auto gap = sleepFor(*this, kRepeatGap);
                // A false result from the wait ends the coroutine at once, so no log line is
                // written.
                if (!co_await gap)
                    co_return;
            }
        }
        const QString target = groupText + u':' + QString::number(port);
        if (exit)
            log(QStringLiteral("[UDP] Exit announcement to ") + target + QStringLiteral(" via ")
                + joinedOrNone(used));
        else
            log(QStringLiteral("[UDP] Announcement to ") + target + QStringLiteral("; TCP endpoint ")
                + QString::number(apiPort) + QStringLiteral(" via ") + joinedOrNone(used));
    } catch (const std::exception& e) {
        qCWarning(lcMulticast).noquote() << "Failed to send multicast announcement" << e.what();
        log(QStringLiteral("[UDP] Announcement failed: ") + QString::fromStdString(e.what()));
    }
}

QCoro::Task<void> MulticastService::startListener()
{
    // m_operations queues this behind any pending start or stop, so two of them never interleave.
    auto starting = m_operations.run([this]() -> QCoro::Task<void> {
        startListenerNow();
        co_return;
    });
    co_await starting;
}

QCoro::Task<bool> MulticastService::stopListener()
{
    auto stopping = m_operations.run([this]() -> QCoro::Task<bool> { co_return stopListenerNow(); });
    co_return co_await stopping;
}

bool MulticastService::stopListenerNow()
{
    // Counts as running if either the flag is set or a socket is still held; the result picks
    // "Restarting" or "Starting" in the start log.
    const bool wasRunning = m_listening || m_listener;
    m_listening = false;
    if (m_listener) {
        // Released and deleted later rather than destroyed here. disconnect(this) ensures that no
        // handler of this service runs for it again.
        QUdpSocket* socket = m_listener.release();
        socket->disconnect(this);
        socket->close();
        // It may be inside its own signal when the stop comes from a datagram's handler.
        socket->deleteLater();
    }
    return wasRunning;
}

void MulticastService::startListenerNow()
{
    if (!m_registry.isDiscoveryEnabled())
        return;
    const bool restarting = stopListenerNow();
    const int port = destinationPort();
    const QString groupText = m_settings.state().multicastGroup;

    auto socket = std::make_unique<QUdpSocket>();
    // Shared binding lets other sockets on this host bind the same group port. If the bind fails
    // there is no listener, and m_listening stays false.
    if (!socket->bind(QHostAddress::AnyIPv4, quint16(port),
            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qCWarning(lcMulticast).noquote() << "Failed to bind socket" << socket->errorString();
        return;
    }
    try {
        const std::optional<QHostAddress> group = groupAddress(groupText);
        QStringList joined;
        const QList<MulticastInterface> interfaces = usableInterfaces();
        for (const MulticastInterface& iface : interfaces) {
            // With an invalid group every interface logs the reason and none joins, yet the socket
            // still becomes the listener.
            if (group && socket->joinMulticastGroup(*group, iface.interface))
                joined.append(iface.name);
            else
                qCWarning(lcMulticast).noquote() << "Failed to join multicast on" << iface.name
                                                 << (group ? socket->errorString()
                                                           : QStringLiteral("invalid group ") + groupText);
        }
        if (joined.isEmpty())
            qCWarning(lcMulticast).noquote() << "No network interfaces joined multicast group" << groupText;
        limitToLink(*socket);

        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        // A socket that has already been replaced reports nothing.
        connect(raw, &QUdpSocket::errorOccurred, this, [this, raw] {
            if (raw != m_listener.get())
                return;
            qCWarning(lcMulticast).noquote() << "Multicast listener failed" << raw->errorString();
            log(QStringLiteral("[UDP] Listener failed: ") + raw->errorString());
        });
        // Moved in only after setup, so an exception above leaves the unique_ptr to delete the
        // socket.
        m_listener = std::move(socket);
        m_listening = true;
        log(QStringLiteral("[UDP] ") + (restarting ? QStringLiteral("Restarting") : QStringLiteral("Starting"))
            + QStringLiteral(" multicast listener on ") + QString::number(port) + QStringLiteral(" via ")
            + joinedOrNone(joined));
    } catch (const std::exception& e) {
        qCWarning(lcMulticast).noquote() << "Failed to start multicast listener" << e.what();
        log(QStringLiteral("[UDP] Listener startup failed: ") + QString::fromStdString(e.what()));
    }
}

void MulticastService::onReadyRead(QUdpSocket* socket)
{
    // Drains every pending datagram. An invalid one stops the loop, with a warning only if the
    // socket is still the current listener.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) {
            if (socket == m_listener.get())
                qCWarning(lcMulticast).noquote() << "Failed to read multicast datagram" << socket->errorString();
            return;
        }
        // Each datagram is handled on its own; the handshakes it starts are joined per
        // endpoint by the registry.
        runDetached(onDatagram(datagram.data(), ipv4Text(datagram.senderAddress())), lcMulticast(),
            QStringLiteral("Handling an announcement failed:"));
    }
}

QCoro::Task<void> MulticastService::onDatagram(QByteArray payload, QString ip)
{
    // The QPointer tells, after an await, whether the service still exists before it is logged to.
    const QPointer<MulticastService> self(this);
    const Announcement announcement = parseAnnouncement(payload);
    switch (announcement.kind) {
    case Announcement::Kind::ignored:
        co_return;
    case Announcement::Kind::undecodable:
        log(QStringLiteral("[UDP] Announcement from ") + ip + QStringLiteral(" is not valid UTF-8"));
        co_return;
    default:
        break;
    }
    // This device's own announcements are ignored, whatever the case of the fingerprint.
    if (announcement.fingerprint.compare(m_ownFingerprint, Qt::CaseInsensitive) == 0)
        co_return;
    if (!m_registry.isDiscoveryEnabled() || !m_server.runningPort())
        co_return;
    try {
        switch (announcement.kind) {
        case Announcement::Kind::exit: {
            auto removing = m_registry.onExitAnnounce(ip, announcement.fingerprint);
            // The registry decides whether the exit removes the device listed at that address; the
            // line is logged only when it did.
            const bool removed = co_await removing;
            if (removed && self)
                log(QStringLiteral("[UDP] Exit announcement from ") + ip);
            break;
        }
        case Announcement::Kind::endpoint: {
            log(QStringLiteral("[UDP] Announcement from ") + ip + QStringLiteral("; TCP endpoint ") + ip + u':'
                + QString::number(announcement.port));
            // The sighting is marked before verification; only connectAnnouncer's handshake can
            // list the announcer.
            m_registry.markSighting(announcement.fingerprint, PresenceSource::udp);
            auto verifying = m_registry.connectAnnouncer(ip, announcement.port, announcement.fingerprint);
            co_await verifying;
            break;
        }
        case Announcement::Kind::invalidFingerprint:
            log(QStringLiteral("[UDP] Announcement from ") + ip + QStringLiteral(" with invalid fingerprint ")
                + announcement.fingerprint);
            break;
        // Any other kind is logged as an invalid TCP port, with the port text as it was received.
        default:
            log(QStringLiteral("[UDP] Announcement from ") + ip + QStringLiteral(" with invalid TCP port ")
                + announcement.portText);
            break;
        }
    } catch (const std::exception& e) {
        if (self)
            log(QStringLiteral("[UDP] ") + QString::fromStdString(e.what()));
    }
}

} // namespace couchwave
