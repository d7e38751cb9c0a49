#pragma once

#include "core/clock.h"
#include "core/device_records.h"
#include "core/enums.h"
#include "core/media_records.h"
#include "i18n/translations.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

#include <exception>
#include <optional>
#include <string>

namespace couchwave {

class ApiClients;
class FavoriteDevicesNotifier;
class HistoryNotifier;
class NetworkLogNotifier;
class ThisDeviceNotifier;
class TranslationSettings;
struct ApiRequest;

// The target answered 401: it no longer knows this device.
class UnpairedError : public std::exception
{
public:
    const char* what() const noexcept override { return "Unpaired devices"; }
};

// Any other failure of a command request, as the text shown to the user.
class CommandError : public std::exception
{
public:
    explicit CommandError(QString text) : m_text(std::move(text)), m_what(m_text.toStdString()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

// A media-state query's outcome: the state, when one could be read, and whether the
// target answered at all.
struct MediaStateResult
{
    std::optional<MediaState> state;
    bool reachable = false;
};

using RemoteFileList = MediaFileListDto;

// What pairing asks of the screens: the confirmation sheet, the notices at the bottom of
// the window and the re-probe of a device that did not answer. The UI wires the real one.
class PairingSurface
{
public:
    virtual ~PairingSurface() = default;
    // "Pair with {alias}?"; true when the user sends the request. With no screen to ask
    // on, the request is sent.
    virtual QCoro::Task<bool> confirmPairing(Device device) = 0;
    virtual void showNotice(QString text, bool isError) = 0;
    // Re-probes the device and drops it from the nearby list when it does not answer; true
    // when it still answers.
    virtual QCoro::Task<bool> refreshNearbyDevice(Device device) = 0;
};

// How long a command waits for the target's answer.
struct CommandClientLimits
{
    std::chrono::milliseconds commandReceive{10'000};
    std::chrono::milliseconds listingReceive{20'000};
};

// The sending side of the command protocol: one request to a paired device's API per
// intent, pairing first when needed, pinned to the target's fingerprint, with its network
// log lines and its outgoing history entry.
class CommandClient
{
public:
    // Everything given must outlive the client.
    CommandClient(FavoriteDevicesNotifier& favorites, HistoryNotifier& history, NetworkLogNotifier& networkLog,
        ApiClients& clients, const ThisDeviceNotifier& thisDevice, PairingSurface& surface,
        const TranslationSettings& texts, const Clock& clock,
        CommandClientLimits limits = {});

    // The stored record for the device's fingerprint when it carries a pair id; otherwise
    // pairing is asked for first. None when still not paired.
    QCoro::Task<std::optional<FavoriteDevice>> pairedRecordFor(Device device);

    // Each throws UnpairedError for a 401 answer and CommandError for any other failure,
    // after recording the outcome. Nothing is sent or recorded when the device is not paired
    // and cannot be.
    QCoro::Task<void> sendMediaAction(MediaAction action, Device device,
        std::optional<MediaHistoryPlaybackState> expectedPlaybackState = std::nullopt,
        std::optional<bool> expectedSystemMuted = std::nullopt);
    QCoro::Task<void> openFile(QString fileId, QString fileName, Device device);
    QCoro::Task<void> openUrl(Device device, QString url);

    // Never fails; no pairing is attempted and nothing is logged or recorded.
    QCoro::Task<MediaStateResult> fetchMediaState(Device device);
    // Throws UnpairedError or CommandError; nothing is recorded.
    QCoro::Task<RemoteFileList> listFiles(Device device);

    // Asks the device to pair and stores the pairing when it approves; the outcome is told
    // in notices only.
    QCoro::Task<void> requestPairing(Device device, bool confirm = true);
    // requestPairing for a request the user made, with nobody waiting for it: what escapes
    // it (a pairing the store could not keep) is logged and shown as an error notice.
    void startPairing(Device device, bool confirm);

    // An outgoing history entry: the entry's command, result and details as given, with
    // the direction and the peer filled in. Queued without waiting for the write; a failure
    // to store it is logged, never thrown.
    void recordOutgoing(const FavoriteDevice& record, QString ip, MediaHistoryEntry entry);

private:
    std::optional<FavoriteDevice> storedPairedRecord(const Device& device) const;
    // Sends a command built for the record and records it as `details` describes.
    QCoro::Task<void> sendCommand(Device device, FavoriteDevice record, ApiRequest request, QString routeLabel,
        MediaHistoryEntry details);
    QCoro::Task<void> failPairing(const Device& device, const QString& name, std::exception_ptr error);
    void log(const QString& line);
    void notice(const QString& text, bool isError);

    FavoriteDevicesNotifier& m_favorites;
    HistoryNotifier& m_history;
    NetworkLogNotifier& m_networkLog;
    ApiClients& m_clients;
    const ThisDeviceNotifier& m_thisDevice;
    PairingSurface& m_surface;
    const TranslationSettings& m_texts;
    const Clock& m_clock;
    const CommandClientLimits m_limits;
};

// The Device that stands for a paired record at `ip`: its grants are what the peer
// granted this device.
Device deviceFromFavorite(const FavoriteDevice& record, const QString& ip);

} // namespace couchwave
