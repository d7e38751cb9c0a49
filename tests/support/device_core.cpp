/*
 * Assembles a complete device core for protocol tests from real components wired to fakes: a fixed
 * TLS identity read from the source tree, a preferences file in its own temporary folder,
 * notifiers for settings, favorites, history and the network log, a media controller and a server
 * on a free loopback port. The constructor's member list follows the header's declaration order,
 * so m_identity and the store exist before anything made from them; lambdas capture `this` and
 * read `self` and `server` only later, when called. Once the server has started, the bound port is
 * copied into `self`, the this-device notifier and the server settings. pairWith() writes matching
 * favorite records on two cores, and stop() plus the destructor end the server and every client
 * connection.
 */
#include "support/device_core.h"

#include "core/certificate_fingerprint.h"
#include "core/tls_identity.h"
#include "core/settings_state.h"
#include "net/fingerprint_registry.h"
#include "support/free_port.h"
#include "support/run_task.h"
#include "support/settle_history.h"

#include <QFile>

namespace couchwave::test {

namespace {

// The stored form keeps only the base64 body of a PEM block.
QString readPemBody(const QString& path)
{
    // An unreadable file yields an empty body, since nothing is read from a file that did not
    // open.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QString body;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Drops the BEGIN and END marker lines and joins the base64 lines, each trimmed, into one
        // string.
        if (!line.startsWith("-----"))
            body += QString::fromLatin1(line.trimmed());
    }
    return body;
}

// The routes list no folder and no extension until a test gives them.
PreferencesStore& withoutLibrary(PreferencesStore& store)
{
    // Used inside the settings initializer, so both lists are already empty when SettingsNotifier
    // is built from the store.
    runTask(store.setStringList(QString(kMediaFoldersKey), {}));
    runTask(store.setStringList(QString(kMediaFileExtensionsKey), {}));
    return store;
}

} // namespace

StoredSecurityContext storedTestIdentity(const QString& name)
{
    // Identities come from <source>/tests/support/identities/<name>.crt and .key.
    const QString base = QStringLiteral(COUCHWAVE_SOURCE_DIR "/tests/support/identities/") + name;
    StoredSecurityContext identity;
    identity.certificate = readPemBody(base + QStringLiteral(".crt"));
    identity.privateKey = readPemBody(base + QStringLiteral(".key"));
    // The hash is computed from the loaded certificate, so it always matches the files.
    identity.certificateHash = certificateFingerprint(sslCertificate(identity));
    return identity;
}

DeviceCore::DeviceCore(const QString& identity, const QString& alias, PlatformChannelHandler* host,
    UrlLauncher* launcher)
    : m_identity(storedTestIdentity(identity))
    , store(PreferencesStore::open(folder.path() + QStringLiteral("/preferences.json")))
    , settings(withoutLibrary(*store), texts)
    , favorites(*store)
    , history(*store, [] { return HistorySettings{}; }, clock)
    , networkLog(clock)
    , channel(host ? host : &fakeHost)
    , bridge(channel, clock)
    , media(history, events, favorites, networkLog, mediaIds, bridge, launcher ? *launcher : urlLauncher, settings, texts)
    , clients(m_identity, std::make_shared<FingerprintRegistry>(clock))
    , thisDevice([this] { return self; }, {})
    , commands(favorites, history, networkLog, clients, thisDevice, surface, texts, clock)
    , prober(clients.probeHttp(), networkLog, &favorites, DeviceInfo{DeviceType::linux, QStringLiteral("Linux")},
          m_identity.certificateHash,
          [this] { return ProbeClient::ThisDevice{self.alias, self.port, server.state().has_value()}; })
    , server(environment, clock)
    , nearby(prober, networkLog, &favorites, [this] { return server.state().has_value(); }, clock)
    , devices(server, nearby, favorites, networkLog, prober, DeviceInfo{DeviceType::linux, QStringLiteral("Linux")},
          [] { return false; }, clock)
    , decision(favorites)
    , limiters(server.limiters())
{
    // From here on the members exist, so `self` and the server environment can be filled in before
    // the server starts.
    devices.setPairingDecision(&decision);
    self.ip = QStringLiteral("127.0.0.1");
    self.fingerprint = m_identity.certificateHash;
    self.alias = alias;
    self.deviceModel = QStringLiteral("Linux");
    self.deviceType = DeviceType::linux;
    environment.identity = m_identity;
    environment.settings = ServerSettings{alias, 0, false};
    environment.deviceName = alias;
    environment.readinessRoute = false;
    // Installed before server.start() so the device and media routes are registered when the
    // server comes up.
    environment.routes = [this](HttpRouter& router, const ServerRun& run) {
        devices.registerRoutes(router, run);
        media.registerRoutes(router, run.limiters);
    };
    const std::optional<ServerState> started = runTask(server.start(alias, freeTcpPort()));
    // 0 when the server did not start.
    self.port = started ? started->port : 0;
    // Recomputed now because its lambda reads `self`, whose port only became known here.
    thisDevice.recompute();
    environment.settings.port = self.port;
}

void DeviceCore::setLibrary(const QStringList& folders, const QStringList& extensions)
{
    // Removes every stored folder first, so the result holds exactly the given folders and
    // extensions.
    for (const QString& folder : settings.state().mediaFolders)
        runTask(settings.removeMediaFolder(folder));
    for (const QString& folder : folders)
        runTask(settings.addMediaFolder(folder));
    runTask(settings.setMediaFileExtensions(extensions));
}

DeviceCore::~DeviceCore()
{
    // Closed before the server and client connections are ended in stop().
    decision.release.close();
    stop();
}

void DeviceCore::stop()
{
    // Each client's connections are closed after the server stops, so none of this core's
    // connections stay open.
    runTask(server.stop());
    clients.commandHttp().closeAll();
    clients.mediaStateHttp().closeAll();
    clients.probeHttp().closeAll();
}

Device DeviceCore::asPeer() const
{
    return self;
}

std::optional<FavoriteDevice> DeviceCore::recordOf(const DeviceCore& other) const
{
    return favorites.find(other.fingerprint());
}

void DeviceCore::pairWith(DeviceCore& other, const FavoriteDevice& grants)
{
    // With aliases "Alpha" (this) and "Beta" (other), mine is "id-of-beta-at-alpha" and theirs is
    // "id-of-alpha-at-beta".
    const QString mine = QStringLiteral("id-of-") + other.self.alias.toLower() + QStringLiteral("-at-")
        + self.alias.toLower();
    const QString theirs = QStringLiteral("id-of-") + self.alias.toLower() + QStringLiteral("-at-")
        + other.self.alias.toLower();

    // This core's record of the other keeps all of `grants` and takes the other's identity and
    // address.
    FavoriteDevice here = grants;
    here.id = mine;
    here.fingerprint = other.fingerprint();
    here.ip = other.self.ip;
    here.port = other.self.port;
    here.alias = other.self.alias;
    here.deviceType = other.self.deviceType;
    here.deviceModel = other.self.deviceModel;
    here.pairId = theirs;

    FavoriteDevice there;
    there.id = theirs;
    there.fingerprint = fingerprint();
    there.ip = self.ip;
    there.port = self.port;
    there.alias = self.alias;
    there.deviceType = self.deviceType;
    there.deviceModel = self.deviceModel;
    there.pairId = mine;
    // The other side records what this core allows it as its remote allowance.
    there.remoteAllow = grants.allow;

    // Both saves are created before either is run to its end.
    auto savedHere = favorites.save(here);
    auto savedThere = other.favorites.save(there);
    runTask(std::move(savedHere));
    runTask(std::move(savedThere));
}

bool hasLogLine(const NetworkLogNotifier& log, const QString& line)
{
    // Only exact equality counts, not a substring.
    for (const LogEntry& entry : log.state())
        if (entry.log == line)
            return true;
    return false;
}

const QList<MediaHistoryEntry>& DeviceCore::settledHistory()
{
    // The returned reference is to the live state, which changes as later records are stored.
    settleHistory(history);
    return history.state();
}

} // namespace couchwave::test
