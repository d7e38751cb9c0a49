#pragma once

#include "core/device_records.h"
#include "core/enums.h"
#include "core/media_records.h"
#include "core/notifier.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace couchwave {

class CommandClient;
class Notices;
class ThisDeviceMedia;
class TranslationSettings;

// The requests a repeat sends to another device; the command client in the application.
// Each records its own outgoing entry and throws its failure.
class RemoteCommands
{
public:
    virtual ~RemoteCommands() = default;
    virtual QCoro::Task<void> sendMediaAction(MediaAction action, Device device) = 0;
    virtual QCoro::Task<void> openUrl(Device device, QString url) = 0;
    virtual QCoro::Task<void> openFile(QString fileId, QString fileName, Device device) = 0;
};

// RemoteCommands through the command client, which must outlive it.
class CommandClientCommands final : public RemoteCommands
{
public:
    explicit CommandClientCommands(CommandClient& client) : m_client(client) {}
    QCoro::Task<void> sendMediaAction(MediaAction action, Device device) override;
    QCoro::Task<void> openUrl(Device device, QString url) override;
    QCoro::Task<void> openFile(QString fileId, QString fileName, Device device) override;

private:
    CommandClient& m_client;
};

// A history entry to repeat, with its device as the tab knows it now.
struct RepeatTarget
{
    MediaHistoryEntry entry;
    // The full name, for the notices.
    QString deviceName;
    std::optional<FavoriteDevice> paired;
    std::optional<Device> nearby;
};

// Runs a history entry again: an outgoing one to the device it went to, an incoming or
// local one on this device with the routes' checks. Every failure ends in one notice at
// the top (or the accessibility flow); local runs record their outcome in the history.
class HistoryRepeater
{
public:
    // Everything given must outlive the repeater. `thisDevice` is this device as others list it.
    HistoryRepeater(RemoteCommands& remote, ThisDeviceMedia& media, const Notifier<Device>& thisDevice,
        Notices& notices, const TranslationSettings& texts)
        : m_remote(remote)
        , m_media(media)
        , m_thisDevice(thisDevice)
        , m_notices(notices)
        , m_texts(texts)
    {
    }

    // `stillShown` tells after each wait whether the tab is there to show the outcome.
    QCoro::Task<void> repeatEntry(RepeatTarget target, std::function<bool()> stillShown);

private:
    struct Outcome
    {
        std::optional<MediaHistoryPlaybackState> playbackState;
        bool performed = false;
        std::optional<bool> systemMuted;
    };

    QCoro::Task<bool> repeatToDevice(const RepeatTarget& target);
    QCoro::Task<Outcome> repeatLocally(const MediaHistoryEntry& entry);
    QCoro::Task<Outcome> repeatMediaActionLocally(MediaAction action);
    QCoro::Task<Outcome> repeatOpenUrlLocally(const MediaHistoryEntry& entry);
    QCoro::Task<Outcome> repeatOpenFileLocally(const MediaHistoryEntry& entry);
    QCoro::Task<void> showFailure(std::exception_ptr failure);
    void recordLocal(MediaAction action, MediaHistoryResult result, MediaHistoryEntry fields);
    void showError(const QString& text);
    // Records the local run as failed for `reason` and shows `notice`.
    Outcome failLocally(MediaAction action, MediaHistoryEntry fields, const QString& reason, const QString& notice);

    RemoteCommands& m_remote;
    ThisDeviceMedia& m_media;
    const Notifier<Device>& m_thisDevice;
    Notices& m_notices;
    const TranslationSettings& m_texts;
};

} // namespace couchwave
