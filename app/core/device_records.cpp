/*
 * Builds favourite-device records, looks up a grant by permission, and compares fingerprints
 * without regard to case, including the case where either may be none.
 */
#include "core/device_records.h"

namespace couchwave {

FavoriteDevice FavoriteDevice::create(QString id, QString fingerprint, QString ip, int port,
    QString alias, DeviceType deviceType, std::optional<QString> deviceModel,
    bool allowPlayback, bool allowVolume, bool allowOpenUrl, bool remoteAllowPlayback,
    bool remoteAllowVolume, bool remoteAllowOpenUrl)
{
    // Starts from the member initialisers, so every field not assigned below keeps its declared
    // default.
    FavoriteDevice device;
    device.id = std::move(id);
    device.fingerprint = std::move(fingerprint);
    device.ip = std::move(ip);
    device.port = port;
    device.alias = std::move(alias);
    device.deviceType = deviceType;
    device.deviceModel = std::move(deviceModel);
    // Only three grants per side are parameters; openFile and fullScreen stay true from the Grants
    // initialisers.
    device.allow.playback = allowPlayback;
    device.allow.volume = allowVolume;
    device.allow.openUrl = allowOpenUrl;
    device.remoteAllow.playback = remoteAllowPlayback;
    device.remoteAllow.volume = remoteAllowVolume;
    device.remoteAllow.openUrl = remoteAllowOpenUrl;
    return device;
}

bool Grants::allows(MediaPermission permission) const
{
    // Each permission reads its own flag.
    switch (permission) {
    case MediaPermission::playback:
        return playback;
    case MediaPermission::volume:
        return volume;
    case MediaPermission::openUrl:
        return openUrl;
    case MediaPermission::openFile:
        return openFile;
    case MediaPermission::fullScreen:
        return fullScreen;
    }
    // Reached only for a value outside the enumerators, which is refused.
    return false;
}

bool sameFingerprint(const QString& a, const QString& b)
{
    // Example: "ab12" and "AB12" match; strings of different lengths never do.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameFingerprint(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // Two nones match, and none never matches a present value.
    if (!a || !b)
        return !a && !b;
    return sameFingerprint(*a, *b);
}

} // namespace couchwave
