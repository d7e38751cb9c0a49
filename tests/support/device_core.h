#pragma once

#include "core/device_records.h"
#include "core/favorite_devices_notifier.h"
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/one_shot.h"
#include "core/platform_channel.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/probe_client.h"
#include "i18n/translation_settings.h"
#include "net/api_clients.h"
#include "net/http_server.h"
#include "protocol/command_client.h"
#include "protocol/device_controller.h"
#include "protocol/media_controller.h"
#include "protocol/media_library.h"
#include "protocol/native_media_bridge.h"
#include "protocol/server_events_notifier.h"
#include "protocol/server_notifier.h"
#include "protocol/this_device_notifier.h"
#include "protocol/url_launcher.h"

#include "support/device_instance.h"
#include "support/fake_clock.h"
#include "support/fake_platform_channel_handler.h"
#include "support/fake_server_environment.h"

#include <QTemporaryDir>

#include <memory>

namespace couchwave::test {

// The fixed test identities ("alpha", "beta") in the stored form.
StoredSecurityContext storedTestIdentity(const QString& name);

// Records the URLs it is given; answers `answer`, or never while `silent`.
class FakeUrlLauncher final : public UrlLauncher
{
public:
    bool answer = true;
    bool silent = false;
    QList<QUrl> launched;

    // A silent launch ends with its launcher, so that it does not wait for ever.
    ~FakeUrlLauncher() override { m_never.close(); }

    QCoro::Task<bool> launch(QUrl url) override
    {
        launched.append(url);
        const bool given = answer;
        if (silent) {
            OneShot<bool> never = m_never;
            auto waiting = never.wait();
            co_await waiting;
        }
        co_return given;
    }

private:
    OneShot<bool> m_never;
};

// The screens as pairing sees them: confirms (or not), collects notices, and answers the
// re-probe of a device that did not answer.
class FakePairingSurface final : public PairingSurface
{
public:
    struct Notice
    {
        QString text;
        bool isError = false;
        bool operator==(const Notice&) const = default;
    };

    bool confirms = true;
    bool stillAnswers = false;
    int confirmations = 0;
    int refreshes = 0;
    QList<Notice> notices;

    QCoro::Task<bool> confirmPairing(Device) override
    {
        ++confirmations;
        co_return confirms;
    }
    void showNotice(QString text, bool isError) override { notices.append({std::move(text), isError}); }
    QCoro::Task<bool> refreshNearbyDevice(Device) override
    {
        ++refreshes;
        co_return stillAnswers;
    }
};

// One device's core as the command protocol sees it: its own preferences file, paired
// list, history, network log and server events; a host (the fake unless another handler
// is given); its server on loopback with the device routes (pairing decided by a scripted
// dialog) and the media routes; and its command client, presenting its own identity.
class DeviceCore final
{
    // First, since the clients are made from it.
    StoredSecurityContext m_identity;

public:
    // `launcher` opens the URLs the routes accept; the fake one unless another is given.
    DeviceCore(const QString& identity, const QString& alias, PlatformChannelHandler* host = nullptr,
        UrlLauncher* launcher = nullptr);
    ~DeviceCore();

    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;

    // How another core reaches this one.
    Device asPeer() const;
    const QString& fingerprint() const { return m_identity.certificateHash; }
    int port() const { return self.port; }
    // Stops the server: the device no longer answers.
    void stop();

    // Stores both sides of an approved pairing: each side's record of the other, with each
    // side's id given to the other as its pair id. `grants` are what this core allows the
    // other.
    void pairWith(DeviceCore& other, const FavoriteDevice& grants = FavoriteDevice());
    // This core's record of the other.
    std::optional<FavoriteDevice> recordOf(const DeviceCore& other) const;
    // The history once the records queued so far are stored (the routes do not wait).
    const QList<MediaHistoryEntry>& settledHistory();

    // The media folders and extensions the routes read; none until a test sets them.
    void setLibrary(const QStringList& folders, const QStringList& extensions);

    QTemporaryDir folder;
    FakeClock clock;
    std::unique_ptr<PreferencesStore> store;
    // English.
    TranslationSettings texts;
    SettingsNotifier settings;
    FavoriteDevicesNotifier favorites;
    HistoryNotifier history;
    NetworkLogNotifier networkLog;
    ServerEventsNotifier events;
    FakePlatformChannelHandler fakeHost;
    PlatformChannel channel;
    NativeMediaBridge bridge;
    FakeUrlLauncher urlLauncher;
    MediaIdTable mediaIds;
    MediaController media;
    FakePairingSurface surface;
    ApiClients clients;
    Device self;
    // Reads `self`; recomputed once the server has started.
    ThisDeviceNotifier thisDevice;
    CommandClient commands;
    ProbeClient prober;
    FakeServerEnvironment environment;
    ServerNotifier server;
    NearbyDevicesNotifier nearby;
    DeviceController devices;
    ScriptedPairingDecision decision;
    ServerLimiters& limiters;
};

// Whether the network log holds a line equal to `line`.
bool hasLogLine(const NetworkLogNotifier& log, const QString& line);

} // namespace couchwave::test
