#pragma once

#include "core/enums.h"
#include "core/record.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace couchwave {

// What one device lets another do: a grant per permission group of the media actions.
struct Grants
{
    bool playback = true;
    bool volume = true;
    bool openUrl = true;
    bool openFile = true;
    bool fullScreen = true;

    bool allows(MediaPermission permission) const;

    static constexpr std::string_view kRecordName = "Grants";
    static constexpr auto fields()
    {
        using R = Grants;
        return std::tuple{
            withDefault("playback", &R::playback),
            withDefault("volume", &R::volume),
            withDefault("openUrl", &R::openUrl),
            withDefault("openFile", &R::openFile),
            withDefault("fullScreen", &R::fullScreen),
        };
    }
    bool operator==(const Grants&) const = default;
};

// Whether two certificate fingerprints name the same certificate: hex digits compare
// without regard to case (a peer may send them in upper case), and none matches only none.
bool sameFingerprint(const QString& a, const QString& b);
bool sameFingerprint(const std::optional<QString>& a, const std::optional<QString>& b);

// A device known by its certificate, normally a paired one; stored as one JSON text per
// device. The fingerprint identifies the record within the stored list.
struct FavoriteDevice
{
    QString id;
    QString fingerprint;
    QString ip;
    int port = 0;
    QString alias;
    DeviceType deviceType = DeviceType::unknown;
    std::optional<QString> deviceModel;
    // The peer's id for its record of this device, sent with every command; none = unpaired.
    std::optional<QString> pairId;
    // What this device lets the peer do (stored as allowPlayback ... allowFullScreen).
    Grants allow;
    // What the peer lets this device do (remoteAllowPlayback ... remoteAllowFullScreen).
    Grants remoteAllow;
    bool hideDevice = false;
    std::optional<QString> editedAlias;

    // Every field but pairId, editedAlias (none), the open-file and full-screen grants
    // (true) and hideDevice (false).
    static FavoriteDevice create(QString id, QString fingerprint, QString ip, int port,
        QString alias, DeviceType deviceType, std::optional<QString> deviceModel,
        bool allowPlayback, bool allowVolume, bool allowOpenUrl, bool remoteAllowPlayback,
        bool remoteAllowVolume, bool remoteAllowOpenUrl);

    static constexpr std::string_view kRecordName = "FavoriteDevice";
    static constexpr auto fields()
    {
        using R = FavoriteDevice;
        return std::tuple{
            required("id", &R::id),
            required("fingerprint", &R::fingerprint),
            required("ip", &R::ip),
            required("port", &R::port),
            required("alias", &R::alias),
            required("deviceType", &R::deviceType),
            required("deviceModel", &R::deviceModel),
            withDefault("pairId", &R::pairId),
            withDefault("allowPlayback", &R::allow, &Grants::playback),
            withDefault("allowVolume", &R::allow, &Grants::volume),
            withDefault("allowOpenUrl", &R::allow, &Grants::openUrl),
            withDefault("allowOpenFile", &R::allow, &Grants::openFile),
            withDefault("allowFullScreen", &R::allow, &Grants::fullScreen),
            withDefault("remoteAllowPlayback", &R::remoteAllow, &Grants::playback),
            withDefault("remoteAllowVolume", &R::remoteAllow, &Grants::volume),
            withDefault("remoteAllowOpenUrl", &R::remoteAllow, &Grants::openUrl),
            withDefault("remoteAllowOpenFile", &R::remoteAllow, &Grants::openFile),
            withDefault("remoteAllowFullScreen", &R::remoteAllow, &Grants::fullScreen),
            withDefault("hideDevice", &R::hideDevice),
            withDefault("editedAlias", &R::editedAlias),
        };
    }
    bool operator==(const FavoriteDevice&) const = default;
};

// A device verified on the network, or this device as the rest of the application sees it.
struct Device
{
    QString ip;
    int port = 0;
    QString fingerprint;
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::unknown;
    // What that device grants this one (allowPlayback ... allowFullScreen).
    Grants allow;

    static constexpr std::string_view kRecordName = "Device";
    static constexpr auto fields()
    {
        using R = Device;
        return std::tuple{
            required("ip", &R::ip),
            required("port", &R::port),
            required("fingerprint", &R::fingerprint),
            required("alias", &R::alias),
            required("deviceModel", &R::deviceModel),
            required("deviceType", &R::deviceType),
            withDefault("allowPlayback", &R::allow, &Grants::playback),
            withDefault("allowVolume", &R::allow, &Grants::volume),
            withDefault("allowOpenUrl", &R::allow, &Grants::openUrl),
            withDefault("allowOpenFile", &R::allow, &Grants::openFile),
            withDefault("allowFullScreen", &R::allow, &Grants::fullScreen),
        };
    }
    bool operator==(const Device&) const = default;
};

// The self-description devices exchange in hello, info and pair.
struct RegisterDto
{
    QString alias;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;
    QString fingerprint;
    std::optional<int> port;
    // The discovery protocol token; peers are accepted when it starts with "Q".
    QString version;
    // What the sender grants the receiver (allowPlayback ... allowFullScreen).
    Grants allow;

    static constexpr std::string_view kRecordName = "RegisterDto";
    static constexpr auto fields()
    {
        using R = RegisterDto;
        return std::tuple{
            required("alias", &R::alias),
            required("deviceModel", &R::deviceModel),
            required("deviceType", &R::deviceType),
            required("fingerprint", &R::fingerprint),
            required("port", &R::port),
            required("version", &R::version),
            withDefault("allowPlayback", &R::allow, &Grants::playback),
            withDefault("allowVolume", &R::allow, &Grants::volume),
            withDefault("allowOpenUrl", &R::allow, &Grants::openUrl),
            withDefault("allowOpenFile", &R::allow, &Grants::openFile),
            withDefault("allowFullScreen", &R::allow, &Grants::fullScreen),
        };
    }
    bool operator==(const RegisterDto&) const = default;
};

// Body and answer of a pairing request; pairId is the sender's id for its new record.
struct PairDto
{
    RegisterDto info;
    QString pairId;

    static constexpr std::string_view kRecordName = "PairDto";
    static constexpr auto fields()
    {
        return std::tuple{
            required("info", &PairDto::info),
            required("pairId", &PairDto::pairId),
        };
    }
    bool operator==(const PairDto&) const = default;
};

// What discovery knows.
struct NearbyDevicesState
{
    // Local addresses whose /24 subnet is being swept.
    std::set<QString> runningIps;
    // By IPv4 address text.
    QMap<QString, Device> devices;
    bool scanningNow = false;
    bool discoverable = true;

    static constexpr std::string_view kRecordName = "NearbyDevicesState";
    static constexpr auto fields()
    {
        using R = NearbyDevicesState;
        return std::tuple{
            required("runningIps", &R::runningIps),
            required("devices", &R::devices),
            required("scanningNow", &R::scanningNow),
            required("discoverable", &R::discoverable),
        };
    }
    bool operator==(const NearbyDevicesState&) const = default;
};

// This device's TLS identity (PEM texts and the fingerprint). Stored under three separate
// preference keys, never as one JSON object.
struct StoredSecurityContext
{
    QString privateKey;
    QString certificate;
    QString certificateHash;

    static constexpr std::string_view kRecordName = "StoredSecurityContext";
    static constexpr auto fields()
    {
        using R = StoredSecurityContext;
        return std::tuple{
            required("privateKey", &R::privateKey),
            required("certificate", &R::certificate),
            required("certificateHash", &R::certificateHash),
        };
    }
    bool operator==(const StoredSecurityContext&) const = default;
};

// This device's usable IPv4 addresses, in preference order.
struct NetworkState
{
    QStringList localIps;
    // The addresses were read at least once.
    bool initialized = false;

    static constexpr std::string_view kRecordName = "NetworkState";
    static constexpr auto fields()
    {
        return std::tuple{
            required("localIps", &NetworkState::localIps),
            required("initialized", &NetworkState::initialized),
        };
    }
    bool operator==(const NetworkState&) const = default;
};

// One line of the in-app network log.
struct LogEntry
{
    // Local time when the line was added.
    QDateTime timestamp;
    QString log;

    static constexpr std::string_view kRecordName = "LogEntry";
    static constexpr auto fields()
    {
        return std::tuple{
            required("timestamp", &LogEntry::timestamp),
            required("log", &LogEntry::log),
        };
    }
    bool operator==(const LogEntry&) const = default;
};

} // namespace couchwave
