#pragma once

#include "core/device_records.h"
#include "core/media_records.h"
#include "i18n/translations.h"
#include "protocol/command_client.h"
#include "protocol/native_media_bridge.h"
#include "ui/media/remote_panel_rules.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace couchwave {

// What the remote-control panel reads and does on the device it controls: this device
// through the media back end, or a paired one through the command client. The panel may
// close while a task it started runs: no task may need the target once it has started.
class RemoteTarget
{
public:
    virtual ~RemoteTarget() = default;

    // The record the panel shows and acts on, as stored now.
    virtual FavoriteDevice record() const = 0;
    // The device the record's actions go to, as listed now; none while it is not listed.
    virtual std::optional<Device> device(const FavoriteDevice& record) const = 0;
    // By the record's grants.
    virtual bool allows(const FavoriteDevice& record, MediaAction action) const
    {
        return record.remoteAllow.allows(permissionGroup(action));
    }

    // The device's playback and mute state, and whether it answered.
    virtual QCoro::Task<MediaStateResult> readState(Device device) = 0;
    // The device answered: a fresh sighting.
    virtual void sighted(const Device& device) = 0;
    // Probes the device again, listing it or dropping it.
    virtual QCoro::Task<void> recheck(Device device) = 0;

    // Each throws its failure. A play / pause or mute carries the state the press expects.
    virtual QCoro::Task<void> perform(MediaAction action, Device device,
        std::optional<MediaHistoryPlaybackState> expectedPlayback, std::optional<bool> expectedMute) = 0;
    virtual QCoro::Task<void> openUrl(Device device, QUrl url) = 0;
    virtual QCoro::Task<MediaFileListDto> listFiles(Device device) = 0;
    virtual QCoro::Task<void> openFile(Device device, MediaFileDto file) = 0;

    // True when the failure was the missing accessibility permission, whose explanation it
    // then showed.
    virtual QCoro::Task<bool> explainFailure(NativeMediaException error) = 0;

    // What a successful command's notice says; `name` is the panel's title.
    virtual QString resultText(const Translations& texts, const ResultTextArgs& args, const QString& name) const = 0;
    // The device name the file browser shows over the files; none for this device's own.
    virtual std::optional<QString> browserName(const QString& name) const = 0;
};

} // namespace couchwave
