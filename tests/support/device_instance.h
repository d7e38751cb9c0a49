/*
 * Builds a complete device side for loopback tests, plus a scripted answerer for its pairing
 * prompts. DeviceInstance constructs its members in declaration order, and each one gets
 * references to members built before it: the store, log and favorites come first, then the prober,
 * server, nearby registry and controller that use them. The controller is handed the
 * ScriptedPairingDecision. On approval, that decision saves the candidate to the favorites before
 * answering. Destruction closes the decision's release signal, then stops the server through
 * runTask.
 */
#pragma once

#include "core/device_info.h"
#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/preferences_store.h"
#include "core/tls_identity.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "net/api_clients.h"
#include "protocol/device_controller.h"
#include "protocol/server_notifier.h"
#include "support/fake_server_environment.h"
#include "support/free_port.h"
#include "support/loopback_identities.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <memory>

namespace couchwave::test {

// Answers pairing requests the way a test tells it: approve (after storing the candidate,
// changed by `edit`), decline or close without answering; while `hold` is set, the dialog
// stays open until `release` is given.
class ScriptedPairingDecision final : public PairingDecision
{
public:
    // With closeWithoutAnswer, decide records the request and returns without calling
    // answerPairing at all.
    enum class Answer { approve, decline, closeWithoutAnswer };

    explicit ScriptedPairingDecision(FavoriteDevicesNotifier& favorites) : m_favorites(favorites) {}

    Answer answer = Answer::approve;
    bool hold = false;
    std::function<void(FavoriteDevice&)> edit;
    // Each request is appended before any waiting, so a request that is still held already shows
    // here.
    QList<PairingRequest> asked;
    OneShot<bool> release;

    QCoro::Task<void> decide(PairingRequest request) override
    {
        asked.append(request);
        if (hold) {
            auto held = release.wait();
            co_await held;
        }
        if (answer == Answer::approve) {
            // The candidate is copied, so edit changes only what is saved and never the request
            // kept in asked.
            FavoriteDevice record = request.candidate;
            if (edit)
                edit(record);
            // The save is awaited before approving, so the device is already in the favorites when
            // the approval is sent.
            auto saving = m_favorites.save(record);
            co_await saving;
            DeviceController::answerPairing(request, true);
        } else if (answer == Answer::decline) {
            DeviceController::answerPairing(request, false);
        }
    }

private:
    FavoriteDevicesNotifier& m_favorites;
};

// One running instance's device side on loopback: its own preferences file, network log,
// paired list, registry, probe client, server and device routes, all on the given clock.
class DeviceInstance final
{
public:
    // deviceIdentity caches identities by index, so the same number always yields the same
    // fingerprint and different numbers yield different ones.
    DeviceInstance(int identity, QString alias, Clock& clock)
        : identity(deviceIdentity(identity))
        , alias(std::move(alias))
        , store(PreferencesStore::open(m_dir.filePath(QStringLiteral("preferences.json"))))
        , log(clock)
        , favorites(*store)
        , clients(this->identity, std::make_shared<FingerprintRegistry>(clock))
        , prober(clients.probeHttp(), log, &favorites, DeviceInfo{DeviceType::linux, QStringLiteral("Linux")},
              this->identity.certificateHash, [this] { return thisDevice(); })
        , server(environment, clock)
        , nearby(prober, log, &favorites, [this] { return server.state().has_value(); }, clock)
        , controller(server, nearby, favorites, log, prober, DeviceInfo{DeviceType::linux, QStringLiteral("Linux")},
              [this] { return blockUnpaired; }, clock, DeviceController::Options{std::chrono::seconds(300),
                  std::chrono::milliseconds(10)})
        , decision(favorites)
    {
        controller.setPairingDecision(&decision);
        // windowShown counts each time the controller asks for the main window.
        controller.setShowMainWindow([this] { ++windowShown; });
    }

    ~DeviceInstance()
    {
        // Closes the signal a held decide waits on, before the server is stopped.
        decision.release.close();
        runTask(server.stop());
    }

    // Starts the server on a free port; gives the port.
    int start()
    {
        // Blocks on a local event loop until the server has started on a port from freeTcpPort.
        runTask(server.start(alias, freeTcpPort()));
        return port();
    }
    // Returns 0 while server.state() is empty, as before start.
    int port() const { return server.state() ? server.state()->port : 0; }
    const QString& fingerprint() const { return identity.certificateHash; }

    // Matches whole log text only; a substring is not a hit.
    bool hasLogLine(const QString& text) const
    {
        for (const LogEntry& entry : log.state())
            if (entry.log == text)
                return true;
        return false;
    }

private:
    // Its identity and alias; its own device routes, which bring the info route.
    FakeServerEnvironment serverSurroundings()
    {
        FakeServerEnvironment surroundings;
        surroundings.identity = identity;
        surroundings.settings = ServerSettings{alias, 0, false};
        surroundings.deviceName = alias;
        surroundings.readinessRoute = false;
        // The lambda calls controller only when routes are registered at server start, which is
        // safe because environment itself is built before controller exists.
        surroundings.routes = [this](HttpRouter& router, const ServerRun& run) { controller.registerRoutes(router, run); };
        return surroundings;
    }

    ProbeClient::ThisDevice thisDevice() const
    {
        // A running server reports its live alias and port; otherwise the alias, the default port
        // and false are reported.
        if (server.state())
            return {server.state()->alias, server.state()->port, true};
        return {alias, ServerNotifier::kDefaultPort, false};
    }

    // Declared first, so the directory exists when store opens preferences.json inside it, and it
    // is destroyed after every member that uses it.
    QTemporaryDir m_dir;

public:
    StoredSecurityContext identity;
    QString alias;
    std::unique_ptr<PreferencesStore> store;
    NetworkLogNotifier log;
    FavoriteDevicesNotifier favorites;
    ApiClients clients;
    ProbeClient prober;
    // Built after identity and alias are set, and before server, which is given it.
    FakeServerEnvironment environment{serverSurroundings()};
    ServerNotifier server;
    NearbyDevicesNotifier nearby;
    // Read through a lambda on each call, so a test may change it after construction.
    bool blockUnpaired = false;
    DeviceController controller;
    // Declared after favorites, which it holds by reference.
    ScriptedPairingDecision decision;
    int windowShown = 0;
};

} // namespace couchwave::test
