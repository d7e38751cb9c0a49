#pragma once

#include "discovery/avahi_qt_poll.h"
#include "discovery/discovery_control.h"
#include "discovery/mdns_verifier.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <optional>
#include <utility>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;

namespace couchwave {

// This device's record and the browse for the others' through the system's avahi-daemon.
// A daemon that is missing or restarts is waited for and the record and browse are made
// again when it is back; nothing here is ever fatal.
class MdnsService final : public MdnsOperations
{
public:
    static constexpr std::chrono::milliseconds kClientRetry{5000};
    // Names tried one after another when this host already has a record of the name.
    static constexpr int kNameAttempts = 16;

    // `clientRetry`: how often a daemon that cannot be reached is tried again.
    // The record carries the device name of `settings`, the addresses of `network` and
    // `ownFingerprint`. All must outlive the service.
    MdnsService(const Notifier<SettingsState>& settings, const Notifier<NetworkState>& network,
        QString ownFingerprint, NearbyRegistry& registry, NetworkLogNotifier& networkLog,
        std::chrono::milliseconds clientRetry = kClientRetry);
    ~MdnsService() override;
    MdnsService(const MdnsService&) = delete;
    MdnsService& operator=(const MdnsService&) = delete;

    QCoro::Task<void> advertise(int port) override;
    QCoro::Task<void> stopAdvertise() override;
    QCoro::Task<void> browse() override;
    QCoro::Task<void> stopBrowse() override;

    bool isAdvertising() const { return m_advertisePort.has_value(); }
    bool isBrowsing() const { return m_browseWanted; }
    // Attempts to reach the daemon so far.
    int clientAttempts() const { return m_clientAttempts; }
    const MdnsVerifier& verifier() const { return m_verifier; }

    // Entry points of avahi's callbacks.
    void onClientState(AvahiClient* client, int state);
    void onGroupState(AvahiEntryGroup* group, int state);
    void onBrowserEvent(int interface, int protocol, int event, const char* name, const char* type, const char* domain);
    void onResolved(AvahiServiceResolver* resolver, int event, const char* name, const char* address, int port,
        QMap<QString, QString> attributes);

private:
    void ensureClient();
    void dropClientObjects();
    void registerService();
    void takeAlternativeName();
    void createBrowser();
    void freeResolvers();
    void freeResolver(const QString& name, const QString& instance);
    void log(const QString& line);
    // The browse waits for the daemon: logged when the wait begins, not on every retry.
    void reportBrowseWaiting(int error);
    QString clientError() const;

    const Notifier<SettingsState>& m_settings;
    const Notifier<NetworkState>& m_network;
    const QString m_ownFingerprint;
    NetworkLogNotifier& m_networkLog;
    AvahiQtPoll m_poll;
    MdnsVerifier m_verifier;
    AvahiClient* m_client = nullptr;
    bool m_clientRunning = false;
    // The last attempt to reach the daemon failed (and was logged).
    bool m_unavailable = false;
    int m_clientAttempts = 0;
    AvahiEntryGroup* m_group = nullptr;
    AvahiServiceBrowser* m_browser = nullptr;
    // Each record instance's resolver, kept while the instance is seen: it answers again
    // whenever the record changes, such as a device's server moving to another port.
    QHash<AvahiServiceResolver*, std::pair<QString, QString>> m_resolvers;
    QTimer m_retry;

    std::optional<int> m_advertisePort;
    // The name to register: the device's, or the next one after a clash.
    QString m_serviceName;
    QString m_advertisedName;
    bool m_browseWanted = false;
    // The network log says the browse waits for the daemon; it says so again only after the
    // browse has run.
    bool m_browseWaiting = false;
    // A record is seen once per interface and protocol; it is lost when its last instance goes.
    QHash<QString, QSet<QString>> m_instances;
    QHash<QString, QStringList> m_resolvedAddresses;
};

} // namespace couchwave
