#pragma once

#include "core/device_records.h"
#include "core/enums.h"
#include "core/media_records.h"
#include "i18n/translations.h"
#include "protocol/media_controller.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace couchwave {

class CommandClient;
class HistoryNotifier;
class MediaIdTable;
class NativeMediaBridge;
class NativeMediaException;
class Notices;
class UrlLauncher;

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

// What a repeat acts through. Everything must outlive the repeater.
struct HistoryRepeatParts
{
    RemoteCommands& remote;
    const NativeMediaBridge& bridge;
    UrlLauncher& urls;
    HistoryNotifier& history;
    MediaIdTable& mediaIds;
    Notices& notices;
    std::function<Device()> thisDevice;
    std::function<MediaLibrarySettings()> mediaLibrary;
    std::function<Translations()> texts;
    // True when the failure was the missing accessibility permission, whose own flow ran.
    std::function<QCoro::Task<bool>(NativeMediaException)> accessibilityError;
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
    explicit HistoryRepeater(HistoryRepeatParts parts) : m_parts(std::move(parts)) {}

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

    HistoryRepeatParts m_parts;
};

} // namespace couchwave
