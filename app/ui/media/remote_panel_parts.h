#pragma once

#include "core/device_records.h"
#include "core/media_records.h"
#include "protocol/command_client.h"
#include "ui/media/file_browser_route.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace couchwave {

// What the remote-control panel reads and acts through. The remote operations serve a
// paired device, the local ones this device; only the set that fits the target is needed.
struct RemotePanelParts
{
    FavoriteDevice favorite;
    Device device;
    bool isThisDevice = false;

    // The stored paired record and the listed nearby device whose fingerprint matches,
    // compared in lower case.
    std::function<std::optional<FavoriteDevice>(const QString& fingerprint)> pairedRecord;
    std::function<std::optional<Device>(const QString& fingerprint)> nearbyDevice;

    // A paired device, through the command client and the nearby list.
    std::function<QCoro::Task<MediaStateResult>(Device)> fetchState;
    // The device answered: a fresh sighting.
    std::function<void(Device)> sighted;
    // Probes the device again, listing it or dropping it; true when it answered.
    std::function<QCoro::Task<bool>(Device)> refreshNearby;
    std::function<QCoro::Task<void>(
        MediaAction, Device, std::optional<MediaHistoryPlaybackState>, std::optional<bool>)>
        sendAction;
    std::function<QCoro::Task<void>(Device, QString url)> sendUrl;
    std::function<QCoro::Task<MediaFileListDto>(Device)> listFiles;
    std::function<QCoro::Task<void>(QString fileId, QString fileName, Device)> sendFile;

    // This device, through the media back end.
    std::function<QCoro::Task<MediaState>()> localState;
    std::function<QCoro::Task<void>(MediaAction)> performLocal;
    std::function<QCoro::Task<bool>(QUrl)> launchUrl;
    std::function<QCoro::Task<MediaFileListDto>()> scanLocal;
    std::function<std::optional<QString>(const QString& fileId)> resolveLocal;
    std::function<QCoro::Task<bool>(QString path)> openLocalFile;
    std::function<void(MediaHistoryEntry)> record;
    // True when the failure was the missing accessibility permission, whose explanation
    // it then showed.
    std::function<QCoro::Task<bool>(QString code, QString message)> accessibilityError;

    // The screens.
    std::function<QString()> clipboardText;
    // The "Open URL" prompt with its initial text; none when it was dismissed.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> initialText)> askUrl;
    std::function<QCoro::Task<std::optional<MediaFileDto>>(FileBrowserInput)> browseFiles;
    // Closes the panel's sheet.
    std::function<void()> close;

    // Zero turns the periodic poll off; no delays, no refreshes after a command.
    std::chrono::milliseconds pollInterval{2000};
    QList<int> refreshDelaysMs{300, 700, 1500};
};

// The URL typed into the prompt: trimmed, with "https://" in front when it names no scheme.
QString normalizeUrlInput(const QString& text);

} // namespace couchwave
