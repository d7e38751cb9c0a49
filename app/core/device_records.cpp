#include "core/device_records.h"

namespace couchwave {

FavoriteDevice FavoriteDevice::create(QString id, QString fingerprint, QString ip, int port,
    QString alias, DeviceType deviceType, std::optional<QString> deviceModel,
    bool allowPlayback, bool allowVolume, bool allowOpenUrl, bool remoteAllowPlayback,
    bool remoteAllowVolume, bool remoteAllowOpenUrl)
{
    FavoriteDevice device;
    device.id = std::move(id);
    device.fingerprint = std::move(fingerprint);
    device.ip = std::move(ip);
    device.port = port;
    device.alias = std::move(alias);
    device.deviceType = deviceType;
    device.deviceModel = std::move(deviceModel);
    device.allowPlayback = allowPlayback;
    device.allowVolume = allowVolume;
    device.allowOpenUrl = allowOpenUrl;
    device.remoteAllowPlayback = remoteAllowPlayback;
    device.remoteAllowVolume = remoteAllowVolume;
    device.remoteAllowOpenUrl = remoteAllowOpenUrl;
    return device;
}

} // namespace couchwave
