/*
 * Serves the routes through which other devices discover this one and ask to pair, plus the route
 * a second local instance uses to bring this one forward. registerRoutes binds each route to a
 * copy of the server run's alias, fingerprint, port and limiters, and info and pair are
 * rate-limited per client address. hello and pair trust a claimed fingerprint only through
 * verifyCaller, which checks the client certificate or probes back to the caller, at most
 * kProbesBackInFlight probes at a time and one per address. A pair request becomes the single
 * pending request in the ServerNotifier state, goes to the PairingDecision, and is waited on until
 * it is approved, declined, withdrawn on hang-up or timed out. m_lifetime lets coroutines that
 * resume after the controller is destroyed notice this and throw instead of touching its members.
 */
#include "protocol/device_controller.h"

#include "core/detached_task.h"
#include "core/favorite_devices_notifier.h"
#include "core/logging.h"
#include "core/network_log_notifier.h"
#include "core/settings_state.h"
#include "core/uuid.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "net/api_route.h"
#include "net/connection_watch.h"
#include "net/server_log.h"
#include "protocol/api_answers.h"
#include "protocol/server_notifier.h"
#include "protocol/single_instance.h"

#include <QCoroTimer>
#include <QTimer>

#include <stdexcept>

namespace couchwave {

namespace {

// An empty optional and an out-of-range number are both invalid. The range check is the
// namespace-level overload.
bool isValidPort(std::optional<int> port)
{
    return port && couchwave::isValidPort(*port);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

HttpResponse notAvailable()
{
    return jsonResponse(404, QStringLiteral("Not available"));
}

HttpResponse malformed()
{
    return jsonResponse(400, QStringLiteral("Request body malformed"));
}

HttpResponse tooLarge()
{
    return jsonResponse(413, QStringLiteral("Request body too large"));
}

// The body as the record, or none when it is not one. Invalid UTF-8 is not caught here.
template<typename R>
std::optional<R> parseBody(const QString& text)
{
    try {
        return fromJsonText<R>(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Throwing stops the handler before it touches members of a destroyed controller. The weak pointer
// expires once the controller's m_lifetime is destroyed.
void ensureAlive(const std::weak_ptr<int>& lifetime)
{
    if (lifetime.expired())
        throw std::runtime_error("The device routes are gone");
}

} // namespace

DeviceController::DeviceController(ServerNotifier& server, NearbyDevicesNotifier& nearby,
    FavoriteDevicesNotifier& favorites, NetworkLogNotifier& log, DeviceProber& prober, DeviceInfo info,
    std::function<bool()> blockUnpaired, const Clock& clock, Options options)
    : m_server(server)
    , m_nearby(nearby)
    , m_favorites(favorites)
    , m_log(log)
    , m_prober(prober)
    , m_info(std::move(info))
    , m_blockUnpaired(std::move(blockUnpaired))
    , m_clock(clock)
    , m_options(options)
{
}

DeviceController::~DeviceController() = default;

void DeviceController::registerRoutes(HttpRouter& router, const ServerRun& server)
{
    // The limiters are reached through a pointer into the ServerRun, so that run must stay alive
    // as long as these routes can be called.
    const Run run{server.alias, server.fingerprint, server.port, &server.limiters};
    router.get(apiPath(ApiRoute::info), [this, run](HttpRequest request) {
        return info(std::move(request), run);
    });
    router.post(apiPath(ApiRoute::hello), [this, run](HttpRequest request) {
        return hello(std::move(request), run);
    });
    router.post(apiPath(ApiRoute::pair), [this, run](HttpRequest request) {
        return pair(std::move(request), run);
    });
    // show answers at once. The lambda wraps its response in a task like the other handlers.
    router.post(apiPath(ApiRoute::show), [this, run](HttpRequest request) -> QCoro::Task<HttpResponse> {
        co_return show(request, run);
    });
}

RegisterDto DeviceController::registerDtoFor(const std::optional<QString>& callerFingerprint, const QString& alias,
    const QString& fingerprint, int port) const
{
    // Without a caller fingerprint no record is looked up, so the caller counts as unknown.
    const std::optional<FavoriteDevice> record =
        callerFingerprint ? m_favorites.find(*callerFingerprint) : std::nullopt;
    return thisDeviceRegisterDto(alias, port, m_info, fingerprint, record);
}

QCoro::Task<HttpResponse> DeviceController::info(HttpRequest request, Run run)
{
    const QString address = clientAddress(request);
    // The limit is checked first, so a flooding address is refused before any other work.
    if (!run.limiters->info.tryAcquire(address))
        co_return jsonResponse(429, QStringLiteral("Too many requests"));
    std::optional<QString> deviceId = request.queryValue(QStringLiteral("deviceId"));
    // An absent deviceId never matches, because an empty optional compares unequal to any value.
    if (deviceId == run.fingerprint)
        co_return jsonResponse(kSelfDiscoveredStatus, QStringLiteral("Self-discovered"));
    if (!m_nearby.isDiscoveryEnabled())
        co_return notAvailable();
    // An empty deviceId is treated as absent, so it looks up no record.
    if (deviceId && deviceId->isEmpty())
        deviceId.reset();
    const RegisterDto own = registerDtoFor(deviceId, run.alias, run.fingerprint, run.port);

    // The presence of announce is what counts, not its value.
    if (request.queryValue(QStringLiteral("announce"))) {
        const std::optional<QString> portText = request.queryValue(QStringLiteral("port"));
        std::optional<int> port = run.port;
        // Without a port parameter the run's port is assumed. A value that does not parse, such as
        // port=abc, becomes no port and is logged as invalid.
        if (portText) {
            bool ok = false;
            const int parsed = portText->toInt(&ok);
            port = ok ? std::optional(parsed) : std::nullopt;
        }
        m_log.addLine(QStringLiteral("[TCP] Received /INFO from %1:%2")
                          .arg(address, port ? QString::number(*port) : QStringLiteral("invalid")));
        if (isValidPort(port)) {
            // The probe back verifies the caller; the answer does not wait for it.
            runDetached(m_nearby.onInfoAnnounce(address, *port, deviceId), lcNearbyDevices(),
                QStringLiteral("Probing back an announced device failed:"));
        }
    }
    co_return HttpResponse::json(200, toJsonBytes(own));
}

QCoro::Task<HttpResponse> DeviceController::hello(HttpRequest request, Run run)
{
    if (!m_nearby.isDiscoveryEnabled())
        co_return notAvailable();
    // No body here means it exceeded the read limit, which is answered with 413.
    const std::optional<QString> body = readRequestBody(request);
    if (!body)
        co_return tooLarge();
    const std::optional<RegisterDto> dto = parseBody<RegisterDto>(*body);
    if (!dto)
        co_return malformed();
    // A hello from this device itself is answered before the version and port checks.
    if (dto->fingerprint == run.fingerprint)
        co_return jsonResponse(kSelfDiscoveredStatus, QStringLiteral("Self-discovered"));
    if (!isCompatibleVersion(dto->version))
        co_return jsonResponse(405, QStringLiteral("Not allowed"));
    if (!isValidPort(dto->port))
        co_return jsonResponse(400, QStringLiteral("Sender port is invalid"));

    const QString address = clientAddress(request);
    // Dereferencing the port is valid because it passed the port check just above.
    const Device caller = deviceFromRegisterDto(*dto, address, *dto->port);
    m_log.addLine(QStringLiteral("[TCP] Received /HELLO from %1, %2: playback %3, volume %4, open-url %5, "
                                 "open-file %6, full-screen %7")
                      .arg(loggedText(dto->alias), address, boolText(dto->allow.playback), boolText(dto->allow.volume),
                          boolText(dto->allow.openUrl), boolText(dto->allow.openFile), boolText(dto->allow.fullScreen)));

    // The weak pointer is taken before suspending so the resumed handler can tell whether the
    // controller still exists.
    const std::weak_ptr<int> alive = m_lifetime;
    auto verifying = verifyCaller(request, dto->fingerprint, *dto->port);
    const bool verified = co_await verifying;
    ensureAlive(alive);
    // Discovery is checked again because it may have been switched off while the probe ran.
    if (verified && m_nearby.isDiscoveryEnabled()) {
        m_nearby.upsertDevice(caller);
        auto refreshing = m_favorites.refresh(caller);
        co_await refreshing;
        ensureAlive(alive);
    }
    // The reply goes out whether or not the caller was verified. Only adding the device and
    // refreshing its record wait on verification.
    co_return HttpResponse::json(200, toJsonBytes(registerDtoFor(dto->fingerprint, run.alias, run.fingerprint, run.port)));
}

QCoro::Task<bool> DeviceController::verifyCaller(HttpRequest request, QString fingerprint, int port)
{
    // A certificate with another fingerprint is proof enough that the claim is false.
    if (!request.peerFingerprint.isEmpty())
        co_return request.peerFingerprint == fingerprint;
    const QString address = clientAddress(request);
    // A shared copy keeps the set alive for this probe even if the controller is destroyed while
    // it runs.
    const std::shared_ptr<QSet<QString>> inFlight = m_probesBack;
    // For example, while 8 probes run, a ninth address is refused, and a second hello from an
    // address already being probed is refused too.
    if (inFlight->contains(address) || inFlight->size() >= kProbesBackInFlight) {
        qCDebug(lcNearbyDevices).noquote() << QStringLiteral("Not probing back %1: too many probes in flight").arg(address);
        co_return false;
    }
    inFlight->insert(address);
    std::optional<Device> answered;
    try {
        auto probing = m_prober.fetchInfo(address, port, false, fingerprint);
        answered = co_await probing;
    } catch (...) {
        // The address is removed before rethrowing, or it would stay blocked from probes for good.
        inFlight->remove(address);
        throw;
    }
    inFlight->remove(address);
    // The probed device must answer with the claimed fingerprint, and no answer means false.
    co_return answered && answered->fingerprint == fingerprint;
}

std::optional<HttpResponse> DeviceController::pairingRefusal(const RegisterDto& info) const
{
    const ServerState& state = m_server.currentState();
    if (state.pairResponseHandler) {
        // A request is already pending. The same device asking again gets 429, and any other
        // device gets 409.
        const int status = state.pairFingerprint == info.fingerprint ? 429 : 409;
        return jsonResponse(status, QStringLiteral("Blocked by another session"));
    }
    if (!isCompatibleVersion(info.version))
        return jsonResponse(405, QStringLiteral("Not allowed"));
    // While unpaired devices are blocked, only a record that has a pairId passes, and everyone
    // else sees 404.
    if (m_blockUnpaired && m_blockUnpaired()) {
        const std::optional<FavoriteDevice> existing = m_favorites.find(info.fingerprint);
        if (!existing || !existing->pairId)
            return notAvailable();
    }
    return std::nullopt;
}

QCoro::Task<HttpResponse> DeviceController::pair(HttpRequest request, Run run)
{
    const QString address = clientAddress(request);
    if (!run.limiters->pair.tryAcquire(address))
        co_return jsonResponse(429, QStringLiteral("Too many requests"));
    if (!m_nearby.isDiscoveryEnabled())
        co_return notAvailable();
    const std::optional<QString> body = readRequestBody(request);
    if (!body)
        co_return tooLarge();
    const std::optional<PairDto> asked = parseBody<PairDto>(*body);
    if (!asked)
        co_return malformed();
    const RegisterDto& info = asked->info;
    if (auto refusal = pairingRefusal(info))
        co_return *refusal;

    // A port outside the range is no port: the requester is taken to serve on ours.
    const int port = isValidPort(info.port) ? *info.port : run.port;
    // A client certificate with the claimed fingerprint skips the probe back.
    if (request.peerFingerprint != info.fingerprint) {
        // Verified before anyone is asked. Without a matching certificate this waits for a
        // probe back, so the checks above are made again afterwards.
        const std::weak_ptr<int> alive = m_lifetime;
        auto verifying = verifyCaller(request, info.fingerprint, port);
        const bool verified = co_await verifying;
        ensureAlive(alive);
        if (!verified)
            co_return notAvailable();
        if (auto refusal = pairingRefusal(info))
            co_return *refusal;
    }

    // From here to the pending request being set nothing suspends, so two requests can
    // never both be pending.
    const QString name = loggedText(info.alias);
    m_log.addLine(QStringLiteral("[TCP] Received /PAIR from %1, %2: playback %3, volume %4, open-url %5, open-file %6")
                      .arg(name, address, boolText(info.allow.playback), boolText(info.allow.volume),
                          boolText(info.allow.openUrl), boolText(info.allow.openFile)));
    const std::optional<FavoriteDevice> existing = m_favorites.find(info.fingerprint);
    auto answer = std::make_shared<PairingAnswer>();
    // The state is replaced as a whole. Without server state nothing is recorded, and the request
    // still runs to its end.
    m_server.updateState([&](const std::optional<ServerState>& current) {
        std::optional<ServerState> next = current;
        if (!next)
            return next;
        next->pairFingerprint = info.fingerprint;
        next->pairResponseHandler = answer;
        return next;
    });

    FavoriteDevice candidate;
    // This candidate is what the dialog shows. After approval the stored record is read back, with
    // this candidate as the fallback.
    candidate.id = newUuid().remove(QLatin1Char('-'));
    candidate.fingerprint = info.fingerprint;
    candidate.ip = address;
    candidate.port = port;
    candidate.alias = info.alias;
    candidate.editedAlias = existing ? existing->editedAlias : std::nullopt;
    candidate.deviceType = info.deviceType.value_or(DeviceType::unknown);
    candidate.deviceModel = info.deviceModel;
    candidate.pairId = asked->pairId;
    if (existing) {
        candidate.allow = existing->allow;
        candidate.hideDevice = existing->hideDevice;
    }
    // The requester's grants are taken from the request, even when an earlier record exists.
    candidate.remoteAllow = info.allow;

    // Cleared however the wait ends, also when it fails or the routes go away under it.
    struct PendingGuard
    {
        DeviceController* owner;
        std::weak_ptr<int> alive;
        std::shared_ptr<PairingAnswer> answer;
        // The answer is closed first, so a late approve or decline has no effect. The slot is
        // cleared only while the controller lives.
        ~PendingGuard()
        {
            answer->close();
            if (!alive.expired())
                owner->clearPendingPairing(answer);
        }
    } guard{this, m_lifetime, answer};

    const std::shared_ptr<const ConnectionWatch> requester = request.connection;
    if (requester) {
        // Withdrawn the moment the requester hangs up, so that an approval that comes later
        // finds the request over.
        requester->watchHangUp([answer] { answer->withdraw(); });
        // The watch withdraws the answer, and this task frees the pending slot once the connection
        // has closed.
        runDetached(withdrawOnHangUp(requester, answer), lcServer(), QStringLiteral("Watching a pair requester failed:"));
    }
    const std::weak_ptr<int> alive = m_lifetime;
    // A zero or negative showAfter skips the pause.
    if (m_options.showAfter.count() > 0) {
        // A request withdrawn at once (a flood asks and hangs up) brings nothing forward.
        auto pausing = QCoro::sleepFor(m_options.showAfter);
        co_await pausing;
        ensureAlive(alive);
    }
    // A request that is no longer open after the pause goes on to the wait without showing the
    // window or the dialog.
    if (answer->isOpen()) {
        showMainWindow();
        // Without a decision nothing is asked, and the request runs until the answer limit.
        if (m_decision) {
            auto deciding = m_decision->decide(PairingRequest{candidate, address, answer});
            co_await deciding;
            ensureAlive(alive);
        }
    }
    auto waiting = awaitAnswer(answer);
    const std::optional<bool> given = co_await waiting;
    ensureAlive(alive);
    // The slot is freed at once so the next device may ask. The guard's later clear then finds
    // another answer or none and does nothing.
    clearPendingPairing(answer);

    // A withdrawn request is only logged differently. The requester still gets 403.
    if (!given && answer->wasWithdrawn()) {
        // Its answer would go nowhere.
        qCInfo(lcServer).noquote() << QStringLiteral("Pairing request of %1, %2 withdrawn: the requester hung up")
                                          .arg(name, address);
        co_return jsonResponse(403, QStringLiteral("Pairing request declined"));
    }
    // A timeout gives no answer and counts as a decline.
    if (!given.value_or(false)) {
        m_log.addLine(QStringLiteral("[TCP] Declined pairing with %1, %2").arg(name, address));
        co_return jsonResponse(403, QStringLiteral("Pairing request declined"));
    }
    m_log.addLine(QStringLiteral("[TCP] Approved pairing with %1, %2").arg(name, address));
    // The record stored on approval is preferred, so its id is the one returned to the requester.
    const FavoriteDevice stored = m_favorites.find(info.fingerprint).value_or(candidate);
    const PairDto reply{thisDeviceRegisterDto(run.alias, run.port, m_info, run.fingerprint, stored), stored.id};
    co_return HttpResponse::json(200, toJsonBytes(reply));
}

QCoro::Task<std::optional<bool>> DeviceController::awaitAnswer(std::shared_ptr<PairingAnswer> answer)
{
    // Measured on the injected clock, read every tick, so tests can move time past it.
    const qint64 deadline = m_clock.monotonicMs() + m_options.answerLimit.count();
    const Clock& clock = m_clock;
    QTimer tick;
    tick.setInterval(m_options.clockTick);
    QObject::connect(&tick, &QTimer::timeout, [answer, &clock, deadline] {
        if (clock.monotonicMs() >= deadline)
            answer->close();
    });
    tick.start();
    auto waiting = answer->wait();
    const std::optional<bool> given = co_await waiting;
    // Closing after the wait means any later approve or decline finds the request already over.
    answer->close();
    co_return given;
}

QCoro::Task<void> DeviceController::withdrawOnHangUp(std::shared_ptr<const ConnectionWatch> requester,
    std::shared_ptr<PairingAnswer> answer)
{
    const std::weak_ptr<int> alive = m_lifetime;
    auto watching = requester->closed();
    // If the connection did not close or the answer was not withdrawn, the pair handler frees the
    // slot itself.
    if (!co_await watching || !answer->wasWithdrawn())
        co_return;
    // Nobody is left to hear an answer: the page shown for the request has gone with it, and
    // the next device may ask at once.
    if (!alive.expired())
        clearPendingPairing(answer);
}

void DeviceController::clearPendingPairing(const std::shared_ptr<PairingAnswer>& answer)
{
    const std::optional<ServerState>& current = m_server.state();
    // The slot is cleared only while it still holds this answer, so a newer request's slot is left
    // alone.
    if (!current || current->pairResponseHandler != answer)
        return;
    m_server.updateState([](const std::optional<ServerState>& state) {
        std::optional<ServerState> next = state;
        if (!next)
            return next;
        next->pairFingerprint.reset();
        next->pairResponseHandler.reset();
        return next;
    });
}

void DeviceController::answerPairing(const PairingRequest& request, bool approved)
{
    // A request without an answer is ignored.
    if (!request.answer)
        return;
    if (approved)
        request.answer->approve();
    else
        request.answer->decline();
}

HttpResponse DeviceController::show(const HttpRequest& request, const Run& run)
{
    // Only this very instance, started a second time on this machine, may bring it forward.
    const bool ownInstance = request.peerAddress.isLoopback() && request.peerFingerprint == run.fingerprint;
    // The query token must equal the single-instance token, or the route answers 403.
    if (ownInstance && request.queryValue(QStringLiteral("token")) == QLatin1String(kSingleInstanceToken)) {
        showMainWindow();
        return jsonResponse(200);
    }
    return jsonResponse(403);
}

} // namespace couchwave
