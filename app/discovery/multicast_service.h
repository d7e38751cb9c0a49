#pragma once

#include "core/clock.h"
#include "core/save_chain.h"
#include "discovery/discovery_control.h"
#include "discovery/exit_datagram.h"
#include "discovery/multicast_interfaces.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <optional>

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcMulticast)

class NearbyRegistry;
class NetworkLogNotifier;
class RunningServer;

// Short UDP announcements to a multicast group: this device's fingerprint and API port,
// or that it is leaving. The listener never lists an announcer itself; it asks the
// registry to verify it.
class MulticastService final : public QObject, public MulticastOperations
{
    Q_OBJECT
public:
    static constexpr qint64 kAnnounceSpacingMs = 10'000;
    static constexpr qint64 kInterfaceCacheMs = 5'000;
    static constexpr int kRepeatCount = 3;
    static constexpr std::chrono::milliseconds kRepeatGap{120};

    // Announces `ownFingerprint` and the running server's port to the group and port of
    // `settings`; the registry verifies announcers. All must outlive the service.
    MulticastService(const Notifier<SettingsState>& settings, NearbyRegistry& registry, const RunningServer& server,
        QString ownFingerprint, NetworkLogNotifier& networkLog, const Clock& clock,
        MulticastInterfaceLister interfaces = systemMulticastInterfaces, QObject* parent = nullptr);
    ~MulticastService() override;

    // Never throws: failures are logged.
    QCoro::Task<void> announce(bool exit = false, bool force = false, bool repeat = false);
    QCoro::Task<void> sendExit() { return announce(true); }
    // The exit announcement as the last announcement addressed it, from any thread and
    // without the loop: for a process that ends under the loop.
    int sendExitWithoutLoop() const { return m_exitDatagram.send(); }

    // Queued one after another with every other listener operation.
    QCoro::Task<void> startListener();
    // True when a listener was running.
    QCoro::Task<bool> stopListener();

    QCoro::Task<bool> restartListener() override;
    void announcePresence(bool force, bool repeat) override;

    void forgetInterfaces() { m_interfaceCache.reset(); }
    QList<MulticastInterface> usableInterfaces();

    bool isListening() const { return m_listening; }
    // The port the listener binds and announcements go to.
    int destinationPort() const;

private:
    void startListenerNow();
    bool stopListenerNow();
    void onReadyRead(QUdpSocket* socket);
    QCoro::Task<void> onDatagram(QByteArray payload, QString ip);
    void log(const QString& line);
    void prepareExitDatagram(const QHostAddress& group, int port, const QList<MulticastInterface>& interfaces);

    const Notifier<SettingsState>& m_settings;
    NearbyRegistry& m_registry;
    const RunningServer& m_server;
    const QString m_ownFingerprint;
    NetworkLogNotifier& m_networkLog;
    const Clock& m_clock;
    MulticastInterfaceLister m_lister;

    bool m_listening = false;
    std::unique_ptr<QUdpSocket> m_listener;
    std::optional<QList<MulticastInterface>> m_interfaceCache;
    qint64 m_interfaceCacheAt = 0;
    std::optional<qint64> m_lastAnnouncementAt;
    SaveChain m_operations;
    ExitDatagram m_exitDatagram;
};

} // namespace couchwave
