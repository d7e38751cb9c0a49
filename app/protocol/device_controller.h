#pragma once

#include "core/clock.h"
#include "core/device_info.h"
#include "core/device_records.h"
#include "net/http_router.h"
#include "protocol/pairing_decision.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

class ConnectionWatch;
class DeviceProber;
class FavoriteDevicesNotifier;
class NearbyDevicesNotifier;
class NetworkLogNotifier;
class ServerNotifier;
struct ServerLimiters;
struct ServerRun;

// How long an undecided pairing request waits once no dialog is open, and how often that
// wait reads the clock; how long a pairing request must stand before the window comes forward
// and its dialog shows.
struct DeviceControllerOptions
{
    std::chrono::milliseconds answerLimit{300'000};
    std::chrono::milliseconds clockTick{1'000};
    std::chrono::milliseconds showAfter{250};
};

// The routes through which devices introduce themselves (info, hello), ask to pair (pair)
// and a second local instance hands over (show). A claimed fingerprint is believed only
// through the caller's client certificate or a pinned info probe back to the caller.
class DeviceController
{
public:
    using Options = DeviceControllerOptions;

    // Probes back to callers that presented no matching certificate, which anyone can ask
    // for: at most one per caller address and this many in all at a time.
    static constexpr int kProbesBackInFlight = 8;

    // Everything given must outlive the controller; `prober` probes callers back.
    DeviceController(ServerNotifier& server, NearbyDevicesNotifier& nearby, FavoriteDevicesNotifier& favorites,
        NetworkLogNotifier& log, DeviceProber& prober, DeviceInfo info, std::function<bool()> blockUnpaired,
        const Clock& clock, Options options = {});
    ~DeviceController();

    // Info, hello, pair and show, answering with the run's alias, fingerprint and port.
    void registerRoutes(HttpRouter& router, const ServerRun& run);

    // The screens' pairing dialog; none shows nothing and lets requests run out of time.
    void setPairingDecision(PairingDecision* decision) { m_decision = decision; }
    // Brings the main window forward; none does nothing.
    void setShowMainWindow(std::function<void()> show) { m_showMainWindow = std::move(show); }
    void showMainWindow() const
    {
        if (m_showMainWindow)
            m_showMainWindow();
    }

    // The user's answer to that request; nothing when it was answered or gave up already.
    static void answerPairing(const PairingRequest& request, bool approved);

    // What this device grants the caller with that fingerprint (everything when unknown).
    RegisterDto registerDtoFor(const std::optional<QString>& callerFingerprint, const QString& alias,
        const QString& fingerprint, int port) const;

private:
    struct Run
    {
        QString alias;
        QString fingerprint;
        int port = 0;
        ServerLimiters* limiters = nullptr;
    };

    QCoro::Task<HttpResponse> info(HttpRequest request, Run run);
    QCoro::Task<HttpResponse> hello(HttpRequest request, Run run);
    QCoro::Task<HttpResponse> pair(HttpRequest request, Run run);
    HttpResponse show(const HttpRequest& request, const Run& run);

    // Whether the caller is the device it claims to be, by its certificate or else by an
    // info probe back to the claimed port, pinned to the claimed fingerprint.
    QCoro::Task<bool> verifyCaller(HttpRequest request, QString fingerprint, int port);
    std::optional<HttpResponse> pairingRefusal(const RegisterDto& info) const;
    // The answer given; none when the request ended without one.
    QCoro::Task<std::optional<bool>> awaitAnswer(std::shared_ptr<PairingAnswer> answer);
    void clearPendingPairing(const std::shared_ptr<PairingAnswer>& answer);
    // Once the requester has hung up and its request is withdrawn, the slot is free.
    QCoro::Task<void> withdrawOnHangUp(std::shared_ptr<const ConnectionWatch> requester,
        std::shared_ptr<PairingAnswer> answer);

    ServerNotifier& m_server;
    NearbyDevicesNotifier& m_nearby;
    FavoriteDevicesNotifier& m_favorites;
    NetworkLogNotifier& m_log;
    DeviceProber& m_prober;
    DeviceInfo m_info;
    std::function<bool()> m_blockUnpaired;
    const Clock& m_clock;
    Options m_options;
    PairingDecision* m_decision = nullptr;
    std::function<void()> m_showMainWindow;
    // Handlers that resume after the controller is gone see this expire.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    // Caller addresses with a probe back in flight; shared with the probes, which may
    // finish after the controller is gone.
    std::shared_ptr<QSet<QString>> m_probesBack = std::make_shared<QSet<QString>>();
};

} // namespace couchwave
