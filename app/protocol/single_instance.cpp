#include "protocol/single_instance.h"

#include "core/logging.h"
#include "core/one_shot.h"
#include "core/preferences_store.h"
#include "core/settings_state.h"
#include "core/tls_identity.h"
#include "net/api_clients.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrlQuery>

#include <stdexcept>

namespace couchwave {

namespace {

// The identity and port the other process stored, once it has stored them.
std::optional<std::pair<StoredSecurityContext, int>> storedHandOffTarget(const QString& preferencesPath)
{
    try {
        const std::unique_ptr<PreferencesStore> store = PreferencesStore::open(preferencesPath);
        for (const char* key : {kPrivateKeyPreference, kCertificatePreference, kFingerprintPreference})
            if (store->typeOf(QLatin1String(key)) != PreferenceType::String)
                return std::nullopt;
        return std::pair{loadSecurityContext(*store), readSettings(*store).port};
    } catch (const std::exception&) {
        // Not readable now; the other process reports its own store's faults.
        return std::nullopt;
    }
}

// Whether anything on this machine accepts connections on the port within `limit`.
QCoro::Task<bool> somethingListens(int port, ApiClientConnection::Limit limit)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    OneShot<bool> outcome;
    QObject::connect(&socket, &QTcpSocket::connected, [outcome]() mutable { outcome.set(true); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [outcome]() mutable { outcome.set(false); });
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    auto waiting = outcome.wait(limit);
    const std::optional<bool> connected = co_await waiting;
    socket.abort();
    co_return connected.value_or(false);
}

} // namespace

QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port, const Clock& clock,
    ApiClientLimits limits)
{
    // Most starts find nothing on the port and end here, before the identity is read for
    // TLS: that starts the TLS library, which the first frame then need not wait for.
    QElapsedTimer started;
    started.start();
    auto probing = somethingListens(port, limits.connect);
    if (!co_await probing)
        co_return false;
    // The probe's time counts against the connect limit, so a stuck instance still delays
    // the caller no longer than the limits together.
    if (limits.connect)
        limits.connect = std::max(std::chrono::milliseconds(1),
            *limits.connect - std::chrono::milliseconds(started.elapsed()));
    auto registry = std::make_shared<FingerprintRegistry>(clock);
    ApiClient client(tlsCredentials(identity), registry, limits);
    QUrl url = apiUrl(QString::fromLatin1(kShowRoutePath), QStringLiteral("127.0.0.1"), port);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(kSingleInstanceToken));
    url.setQuery(query);
    // Only this very instance's identity may answer: another program on the port is no
    // running instance of ours.
    ApiRequest request{"POST", url, {}, {}, std::nullopt, identity.certificateHash};
    try {
        auto sending = client.send(std::move(request));
        co_await sending;
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QStringList storeLockPaths(const QString& preferencesPath)
{
    const QFileInfo store(preferencesPath);
    const QString absolute = store.absoluteFilePath();
    const QByteArray name = QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha1).toHex();
    QStringList paths;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        paths << QDir(runtime).filePath(QStringLiteral("couchwave-%1.lock").arg(QString::fromLatin1(name.left(16))));
    paths << absolute + QStringLiteral(".lock");
    return paths;
}

namespace {

struct LockAttempt
{
    std::vector<std::unique_ptr<QLockFile>> taken;
    // Another process holds one of them.
    bool held = false;
    // Why the places that could hold no lock could not.
    QStringList failures;
};

// The store's folder may not be there before the first start; it is made as the store
// makes it, for its owner alone.
void makeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// One try at every lock, none held on to unless all that can be made are this process's.
LockAttempt tryLocks(const QStringList& paths)
{
    LockAttempt attempt;
    for (const QString& path : paths) {
        makeFolder(QFileInfo(path).absolutePath());
        auto lock = std::make_unique<QLockFile>(path);
        // Held for as long as the process runs, however long: never taken as stale while its
        // holder lives, and taken over at once when it has died.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            attempt.taken.push_back(std::move(lock));
        } else if (lock->error() == QLockFile::LockFailedError) {
            attempt.held = true;
            attempt.taken.clear();
            return attempt;
        } else {
            attempt.failures << path;
        }
    }
    return attempt;
}

} // namespace

QCoro::Task<StoreClaim> claimStore(QString preferencesPath, const Clock& clock, std::chrono::milliseconds limit)
{
    const QStringList lockPaths = storeLockPaths(preferencesPath);
    LockAttempt attempt = tryLocks(lockPaths);
    for (const QString& failure : attempt.failures)
        qCInfo(lcInit).noquote() << "Cannot make the lock file" << failure;
    if (!attempt.held && attempt.taken.empty())
        throw std::runtime_error(
            QStringLiteral("Cannot lock the preferences store %1: no lock file can be made in %2")
                .arg(preferencesPath, attempt.failures.join(QStringLiteral(" or ")))
                .toStdString());
    if (!attempt.held)
        co_return StoreClaim{std::move(attempt.taken), false};

    qCInfo(lcInit).noquote() << "Another process runs on" << preferencesPath << "- waiting for its server";
    const qint64 deadline = clock.monotonicMs() + limit.count();
    for (;;) {
        if (const auto target = storedHandOffTarget(preferencesPath)) {
            auto handOff = handOffToRunningInstance(target->first, target->second, clock);
            if (co_await handOff)
                co_return StoreClaim{{}, true};
        }
        // The other process has ended (or crashed): this start is the one after all.
        attempt = tryLocks(lockPaths);
        if (!attempt.held && !attempt.taken.empty())
            co_return StoreClaim{std::move(attempt.taken), false};
        if (clock.monotonicMs() >= deadline)
            throw std::runtime_error(QStringLiteral("Another process runs on the preferences store %1, but its server "
                                                    "did not answer within %2 s; if it hangs, end it and start again")
                                         .arg(preferencesPath)
                                         .arg(limit.count() / 1000)
                                         .toStdString());
        auto pause = QCoro::sleepFor(kClaimRetry);
        co_await pause;
    }
}

} // namespace couchwave
