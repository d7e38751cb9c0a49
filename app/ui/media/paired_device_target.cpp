/*
 * Serves the remote panel for one paired device. The record is read again from the favorites
 * notifier on each call, the live device is looked up in the nearby list, and commands go through
 * the command client. Every lookup compares fingerprints in lower case. A reachable answer puts
 * the device back into the nearby list, and a recheck probes it there. The target reports no
 * failure text of its own.
 */
#include "ui/media/paired_device_target.h"

#include "core/favorite_devices_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "discovery/nearby_refresh.h"
#include "protocol/command_client.h"

namespace couchwave {

namespace {

QCoro::Task<void> probe(NearbyDevicesNotifier& nearby, Device device)
{
    // Keeps the refresh inside this coroutine, so recheck answers a plain Task<void> and drops any
    // result.
    auto probing = refreshNearbyDevice(nearby, std::move(device));
    co_await probing;
}

} // namespace

PairedDeviceTarget::PairedDeviceTarget(FavoriteDevice favorite, const FavoriteDevicesNotifier& favorites,
    NearbyDevicesNotifier& nearby, CommandClient& commands)
    : m_favorite(std::move(favorite))
    , m_favorites(favorites)
    , m_nearby(nearby)
    , m_commands(commands)
{
}

FavoriteDevice PairedDeviceTarget::record() const
{
    // Both sides are lower-cased, so the match ignores case.
    const QString fingerprint = m_favorite.fingerprint.toLower();
    std::optional<FavoriteDevice> found;
    // There is no break: the last matching stored record wins. With no match, the record given at
    // construction is used.
    for (const FavoriteDevice& stored : m_favorites.state())
        if (stored.fingerprint.toLower() == fingerprint)
            found = stored;
    return found.value_or(m_favorite);
}

std::optional<Device> PairedDeviceTarget::device(const FavoriteDevice& record) const
{
    return m_nearby.deviceByFingerprint(record.fingerprint.toLower());
}

QCoro::Task<MediaStateResult> PairedDeviceTarget::readState(Device device)
{
    return m_commands.fetchMediaState(std::move(device));
}

void PairedDeviceTarget::sighted(const Device& device)
{
    // A device that answered is upserted into the nearby list, which keeps the panel's watched
    // device current.
    m_nearby.upsertDevice(device);
}

QCoro::Task<void> PairedDeviceTarget::recheck(Device device)
{
    return probe(m_nearby, std::move(device));
}

QCoro::Task<void> PairedDeviceTarget::perform(MediaAction action, Device device,
    std::optional<MediaHistoryPlaybackState> expectedPlayback, std::optional<bool> expectedMute)
{
    return m_commands.sendMediaAction(action, std::move(device), expectedPlayback, expectedMute);
}

QCoro::Task<void> PairedDeviceTarget::openUrl(Device device, QUrl url)
{
    // The URL travels as its string form.
    return m_commands.openUrl(std::move(device), url.toString());
}

QCoro::Task<MediaFileListDto> PairedDeviceTarget::listFiles(Device device)
{
    return m_commands.listFiles(std::move(device));
}

QCoro::Task<void> PairedDeviceTarget::openFile(Device device, MediaFileDto file)
{
    // The file travels by its id and name.
    return m_commands.openFile(std::move(file.id), std::move(file.name), std::move(device));
}

QCoro::Task<bool> PairedDeviceTarget::explainFailure(NativeMediaException)
{
    // Another device's failures come as answers, never from this device's host.
    co_return false;
}

QString PairedDeviceTarget::resultText(const Translations& texts, const ResultTextArgs& args, const QString& name) const
{
    return outgoingResultText(texts, args, name);
}

std::optional<QString> PairedDeviceTarget::browserName(const QString& name) const
{
    // The name is passed unchanged, so the file browser is titled with the device's name.
    return name;
}

} // namespace couchwave
