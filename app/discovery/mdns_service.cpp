/*
 * Advertises this device and browses for others through the Avahi client, driven by the poll that
 * m_poll supplies. Requests only record what is wanted (m_advertisePort, m_browseWanted) and call
 * ensureClient. The entry group and browser are created once the client reports running, are
 * dropped whenever the daemon goes away, and come back when it runs again; m_retry retries client
 * creation. Browser events keep the instances of each service name and start one resolver per
 * instance. Each resolved answer adds its address to that name's list, and the record goes to the
 * verifier in a detached task tagged with the verifier's current generation.
 */
#include "discovery/mdns_service.h"

#include "core/detached_task.h"
#include "core/network_log_notifier.h"
#include "core/settings_state.h"
#include "discovery/mdns_record.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <utility>

namespace couchwave {

namespace {

// Avahi's C callbacks carry this MdnsService as userdata and forward to its members.
void clientCallback(AvahiClient* client, AvahiClientState state, void* userdata)
{
    static_cast<MdnsService*>(userdata)->onClientState(client, state);
}

void groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata)
{
    static_cast<MdnsService*>(userdata)->onGroupState(group, state);
}

void browserCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
    const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata)
{
    static_cast<MdnsService*>(userdata)->onBrowserEvent(interface, protocol, event, name, type, domain);
}

void resolverCallback(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
    const char* name, const char*, const char*, const char*, const AvahiAddress* address, uint16_t port,
    AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
{
    // Zero-filled so a result without an address passes an empty string, which onResolved skips
    // when collecting addresses.
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    if (address)
        avahi_address_snprint(text, sizeof text, address);
    static_cast<MdnsService*>(userdata)->onResolved(resolver, event, name, text, port, mdnsTextAttributes(txt));
}

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QStringLiteral("null");
}

// The name is copied first because the service itself is moved into verify; any exception is
// logged here and goes no further.
QCoro::Task<void> verifyStage(MdnsVerifier& verifier, ResolvedService service, quint64 generation)
{
    const QString name = service.name;
    try {
        auto verification = verifier.verify(std::move(service), generation);
        co_await verification;
    } catch (const std::exception& e) {
        qCWarning(lcMdns).noquote() << "Unexpected mDNS verify" << name << "failure" << e.what();
    }
}

} // namespace

MdnsService::MdnsService(const Notifier<SettingsState>& settings, const Notifier<NetworkState>& network,
    QString ownFingerprint, NearbyRegistry& registry, NetworkLogNotifier& networkLog,
    std::chrono::milliseconds clientRetry)
    : m_settings(settings)
    , m_network(network)
    , m_ownFingerprint(ownFingerprint)
    , m_networkLog(networkLog)
    , m_verifier(registry, network, std::move(ownFingerprint), networkLog)
{
    // The retry timer fires once per start and then only tries the client again while advertising
    // or browsing is still wanted.
    m_retry.setSingleShot(true);
    m_retry.setInterval(clientRetry);
    QObject::connect(&m_retry, &QTimer::timeout, [this] {
        if (m_advertisePort || m_browseWanted)
            ensureClient();
    });
}

MdnsService::~MdnsService()
{
    // Resolvers, browser and group are freed before the client they were made from.
    dropClientObjects();
    if (m_client)
        avahi_client_free(m_client);
}

void MdnsService::log(const QString& line)
{
    m_networkLog.addLine(line);
}

QString MdnsService::clientError() const
{
    // Without a client there is no error number to read, so a generic failure text is given.
    return QString::fromUtf8(avahi_strerror(m_client ? avahi_client_errno(m_client) : AVAHI_ERR_FAILURE));
}

void MdnsService::ensureClient()
{
    if (m_client)
        return;
    int error = 0;
    ++m_clientAttempts;
    // NO_FAIL: a missing daemon is waited for, and a restarted one reconnected to.
    AvahiClient* client = avahi_client_new(m_poll.poll(), AVAHI_CLIENT_NO_FAIL, clientCallback, this, &error);
    if (!client) {
        // Retried every few seconds for as long as it lasts; said once.
        if (!std::exchange(m_unavailable, true))
            qCWarning(lcMdns).noquote() << "mDNS responder unavailable:" << avahi_strerror(error);
        // A browse waiting for the daemon is reported through reportBrowseWaiting, which logs only
        // the first time.
        if (m_browseWanted)
            reportBrowseWaiting(error);
        m_retry.start();
        return;
    }
    if (std::exchange(m_unavailable, false))
        qCInfo(lcMdns) << "mDNS responder available again";
    m_client = client;
    // Avahi may already have reported running from inside avahi_client_new while m_client was
    // still null; replaying that state now registers and browses.
    if (m_clientRunning)
        onClientState(m_client, AVAHI_CLIENT_S_RUNNING);
}

void MdnsService::freeResolvers()
{
    // Resolvers are the map keys; each is freed before the map is emptied.
    for (auto it = m_resolvers.cbegin(); it != m_resolvers.cend(); ++it)
        avahi_service_resolver_free(it.key());
    m_resolvers.clear();
}

void MdnsService::freeResolver(const QString& name, const QString& instance)
{
    const std::pair<QString, QString> key{name, instance};
    // Every resolver for this name and instance is freed and erased, so a repeated NEW leaves only
    // the resolver it then creates.
    for (auto it = m_resolvers.begin(); it != m_resolvers.end();) {
        if (it.value() == key) {
            avahi_service_resolver_free(it.key());
            it = m_resolvers.erase(it);
        } else {
            ++it;
        }
    }
}

void MdnsService::dropClientObjects()
{
    freeResolvers();
    if (m_browser) {
        avahi_service_browser_free(m_browser);
        m_browser = nullptr;
    }
    if (m_group) {
        avahi_entry_group_free(m_group);
        m_group = nullptr;
    }
    // Instance and address lists are cleared along with the browser whose events filled them.
    m_instances.clear();
    m_resolvedAddresses.clear();
}

void MdnsService::onClientState(AvahiClient* client, int state)
{
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        m_clientRunning = true;
        // The first call comes from inside avahi_client_new, before m_client is set.
        if (!m_client)
            return;
        // The !m_group and !m_browser checks keep a repeated running state from registering or
        // browsing twice.
        if (m_advertisePort && !m_group)
            registerService();
        if (m_browseWanted && !m_browser) {
            createBrowser();
            // The browse that waited for the daemon runs now.
            if (m_browser && std::exchange(m_browseWaiting, false))
                log(QStringLiteral("[mDNS] Browsing ") + QLatin1String(kMdnsServiceType));
        }
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host name changed; the record is registered again once the daemon runs.
        if (m_group) {
            avahi_entry_group_free(m_group);
            m_group = nullptr;
        }
        break;
    case AVAHI_CLIENT_CONNECTING:
        m_clientRunning = false;
        qCInfo(lcMdns) << "Waiting for the mDNS responder";
        dropClientObjects();
        if (m_browseWanted)
            reportBrowseWaiting(AVAHI_ERR_NO_DAEMON);
        break;
    case AVAHI_CLIENT_FAILURE: {
        m_clientRunning = false;
        qCWarning(lcMdns).noquote() << "mDNS responder failed:" << avahi_strerror(avahi_client_errno(client));
        dropClientObjects();
        // Not freed inside its own callback.
        AvahiClient* dead = m_client ? m_client : client;
        // m_client is cleared before the retry so that ensureClient makes a new client instead of
        // returning early.
        m_client = nullptr;
        QTimer::singleShot(0, [dead] { avahi_client_free(dead); });
        if (m_browseWanted)
            reportBrowseWaiting(avahi_client_errno(client));
        m_retry.start();
        break;
    }
    default:
        break;
    }
}

void MdnsService::registerService()
{
    // The ip4 attribute is read from the network state now, so later address changes reach the
    // record only when it is registered again.
    const QList<QByteArray> record = mdnsTextRecord(m_ownFingerprint, m_network.state().localIps);
    AvahiStringList* txt = nullptr;
    // Adding prepends, so the attributes go in last first.
    for (auto it = record.crbegin(); it != record.crend(); ++it)
        txt = avahi_string_list_add(txt, it->constData());
    // After a clash the same group is emptied and filled again under the new name.
    if (m_group)
        avahi_entry_group_reset(m_group);
    else
        m_group = avahi_entry_group_new(m_client, groupCallback, this);
    // Starts as the client's error when no group could be made, so the loop is skipped and the
    // failure path below runs.
    int result = m_group ? 0 : avahi_client_errno(m_client);
    // When every one of kNameAttempts names collides, result stays AVAHI_ERR_COLLISION and
    // advertising fails below.
    for (int attempt = 0; m_group && attempt < kNameAttempts; ++attempt) {
        result = avahi_entry_group_add_service_strlst(m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
            m_serviceName.toUtf8().constData(), kMdnsServiceType, nullptr, nullptr, uint16_t(*m_advertisePort), txt);
        // A record of this name on this very host: take the next name at once.
        if (result != AVAHI_ERR_COLLISION)
            break;
        takeAlternativeName();
    }
    // Commit runs only after a successful add; the string list is freed on both paths.
    if (result >= 0)
        result = avahi_entry_group_commit(m_group);
    avahi_string_list_free(txt);
    if (result < 0) {
        const QString error = QString::fromUtf8(avahi_strerror(result));
        qCWarning(lcMdns).noquote() << "Failed to advertise mDNS service" << error;
        log(QStringLiteral("[mDNS] Advertise failed: ") + error);
        if (m_group)
            avahi_entry_group_free(m_group);
        m_group = nullptr;
        // Clearing the port lets a later advertise() start over instead of returning at once, and
        // keeps the retry timer and running state from registering again.
        m_advertisePort.reset();
        return;
    }
    // The name actually published is kept for log lines, while m_serviceName may move to an
    // alternative after a collision.
    m_advertisedName = m_serviceName;
    log(QStringLiteral("[mDNS] Advertising \"") + m_serviceName + QStringLiteral("\" on ")
        + QLatin1String(kMdnsServiceType) + QStringLiteral(" port ") + QString::number(*m_advertisePort));
}

void MdnsService::takeAlternativeName()
{
    char* next = avahi_alternative_service_name(m_serviceName.toUtf8().constData());
    m_serviceName = QString::fromUtf8(next);
    avahi_free(next);
}

void MdnsService::onGroupState(AvahiEntryGroup*, int state)
{
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // Two devices with the same name (the host name by default) are common: the second
        // takes the daemon's next name ("Name #2") and registers again.
        log(QStringLiteral("[mDNS] Advertise name already exists: ") + m_advertisedName);
        // Nothing is renamed once advertising has stopped or the group is already gone.
        if (!m_advertisePort || !m_group)
            return;
        takeAlternativeName();
        // Out of the group's own callback, which may free the group on failure.
        QTimer::singleShot(0, &m_retry, [this] {
            // Checked again because advertising may have stopped or the client gone away before
            // the event loop runs this.
            if (m_advertisePort && m_group && m_client && m_clientRunning)
                registerService();
        });
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
        qCWarning(lcMdns).noquote() << "mDNS registration failed:" << clientError();
    }
}

void MdnsService::createBrowser()
{
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, kMdnsServiceType, nullptr,
        AvahiLookupFlags(0), browserCallback, this);
    if (!m_browser) {
        const QString error = clientError();
        qCWarning(lcMdns).noquote() << "Failed to start mDNS browse" << error;
        log(QStringLiteral("[mDNS] Browse failed: ") + error);
        // Clearing the wish lets a later browse() try again instead of returning at once, and
        // keeps reconnects from browsing.
        m_browseWanted = false;
    }
}

QCoro::Task<void> MdnsService::advertise(int port)
{
    // A second advertise while one is active is ignored even with another port; stopAdvertise must
    // come first.
    if (m_advertisePort)
        co_return;
    m_advertisePort = port;
    // The name is taken from the settings only here, when advertising starts.
    m_serviceName = mdnsServiceName(m_settings.state().deviceName);
    ensureClient();
    // If the client is not running yet, onClientState registers once it reports running.
    if (m_client && m_clientRunning && !m_group)
        registerService();
    co_return;
}

QCoro::Task<void> MdnsService::stopAdvertise()
{
    const bool was = m_advertisePort.has_value();
    m_advertisePort.reset();
    if (m_group) {
        avahi_entry_group_free(m_group);
        m_group = nullptr;
    }
    // Logs only when advertising had been requested, so repeated stops stay silent.
    if (was)
        log(QStringLiteral("[mDNS] Stopped advertising \"") + m_advertisedName + u'"');
    co_return;
}

QCoro::Task<void> MdnsService::browse()
{
    if (m_browseWanted)
        co_return;
    m_verifier.restart();
    m_browseWanted = true;
    ensureClient();
    if (m_client && m_clientRunning && !m_browser)
        createBrowser();
    // Browsing is said to run only when it does; without the daemon the wait is said once.
    if (m_browser)
        log(QStringLiteral("[mDNS] Browsing ") + QLatin1String(kMdnsServiceType));
    else if (m_browseWanted)
        reportBrowseWaiting(AVAHI_ERR_NO_DAEMON);
    co_return;
}

void MdnsService::reportBrowseWaiting(int error)
{
    // Only the first report of a wait is logged; the flag is cleared when the browser is created
    // after the wait or browsing stops.
    if (std::exchange(m_browseWaiting, true))
        return;
    log(QStringLiteral("[mDNS] Browse failed: avahi-daemon cannot be reached (%1); browsing starts when it is back")
            .arg(QString::fromUtf8(avahi_strerror(error))));
}

QCoro::Task<void> MdnsService::stopBrowse()
{
    const bool was = m_browseWanted;
    m_browseWanted = false;
    m_browseWaiting = false;
    m_verifier.restart();
    freeResolvers();
    if (m_browser) {
        avahi_service_browser_free(m_browser);
        m_browser = nullptr;
    }
    m_instances.clear();
    m_resolvedAddresses.clear();
    if (was)
        log(QStringLiteral("[mDNS] Stopped browsing ") + QLatin1String(kMdnsServiceType));
    co_return;
}

void MdnsService::onBrowserEvent(int interface, int protocol, int event, const char* name, const char* type,
    const char* domain)
{
    const QString serviceName = text(name);
    // An instance is one interface/protocol/domain triple, e.g. "2/0/local"; one name may be seen
    // as several instances.
    const QString instance = QString::number(interface) + u'/' + QString::number(protocol) + u'/' + text(domain);
    switch (event) {
    case AVAHI_BROWSER_NEW: {
        m_instances[serviceName].insert(instance);
        // A repeated NEW for a known instance replaces its resolver rather than adding a second.
        freeResolver(serviceName, instance);
        AvahiServiceResolver* resolver = avahi_service_resolver_new(m_client, interface, protocol, name, type, domain,
            AVAHI_PROTO_INET, AvahiLookupFlags(0), resolverCallback, this);
        if (!resolver) {
            const QString error = clientError();
            qCWarning(lcMdns).noquote() << "Failed to resolve mDNS service" << serviceName << error;
            log(QStringLiteral("[mDNS] Resolve failed for ") + serviceName + QStringLiteral(": ") + error);
        } else {
            m_resolvers.insert(resolver, {serviceName, instance});
        }
        break;
    }
    case AVAHI_BROWSER_REMOVE: {
        auto it = m_instances.find(serviceName);
        if (it == m_instances.end())
            break;
        it->remove(instance);
        freeResolver(serviceName, instance);
        // The service counts as lost only when its last instance goes, so a device seen on two
        // interfaces survives losing one.
        if (!it->isEmpty())
            break;
        m_instances.erase(it);
        m_resolvedAddresses.remove(serviceName);
        // The resolved addresses are dropped with the last instance, so a service that comes back
        // starts a fresh address list.
        m_verifier.onServiceLost(serviceName, m_verifier.generation());
        break;
    }
    case AVAHI_BROWSER_FAILURE: {
        const QString error = clientError();
        qCWarning(lcMdns).noquote() << "Failed to start mDNS browse" << error;
        log(QStringLiteral("[mDNS] Browse failed: ") + error);
        // Freed later, outside its own callback; the next browse makes a new one.
        AvahiServiceBrowser* dead = m_browser;
        m_browser = nullptr;
        // Clearing the wish lets the next browse() create a new browser instead of returning at
        // once.
        m_browseWanted = false;
        if (dead)
            QTimer::singleShot(0, [dead] { avahi_service_browser_free(dead); });
        break;
    }
    default:
        break;
    }
}

void MdnsService::onResolved(AvahiServiceResolver* resolver, int event, const char* name, const char* address,
    int port, QMap<QString, QString> attributes)
{
    const QString serviceName = text(name);
    // A failed resolver is freed and forgotten, but the instance stays in m_instances until the
    // browser removes it.
    if (event != AVAHI_RESOLVER_FOUND) {
        m_resolvers.remove(resolver);
        avahi_service_resolver_free(resolver);
        log(QStringLiteral("[mDNS] Resolve failed for ") + serviceName);
        return;
    }
    // A record registered again at once under the same name (a server restarted on a new
    // port) is never lost to the browse; only its still running resolver answers anew.
    QStringList& addresses = m_resolvedAddresses[serviceName];
    const QString ip = QString::fromLatin1(address);
    // Addresses gather across answers from every instance of the name, in order of arrival and
    // without repeats.
    if (!ip.isEmpty() && !addresses.contains(ip))
        addresses.append(ip);
    ResolvedService service{serviceName, port, std::move(attributes), addresses};
    // runDetached lets the verification go on without this callback waiting for it.
    runDetached(verifyStage(m_verifier, std::move(service), m_verifier.generation()), lcMdns(),
        QStringLiteral("Verifying an mDNS service failed:"));
}

} // namespace couchwave
