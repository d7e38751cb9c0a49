#pragma once

#include "core/device_info.h"
#include "core/device_records.h"
#include "discovery/device_prober.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

class ApiClient;
class FavoriteDevicesNotifier;
class NetworkLogNotifier;
struct ApiResponse;

// The discovery protocol token this device sends; a peer is accepted when its version
// begins with the same letter.
inline constexpr char kProtocolVersion[] = "Q10";
bool isCompatibleVersion(const QString& version);

// This device's self-description: its alias and port, and what it grants the peer whose
// record is `grantsFrom` (everything when there is none).
RegisterDto thisDeviceRegisterDto(const QString& alias, int port, const DeviceInfo& info, const QString& fingerprint,
    const std::optional<FavoriteDevice>& grantsFrom);

// A device from a believed answer probed at ip:port. The answer's port counts only when it
// lies in 1..65535.
Device deviceFromRegisterDto(const RegisterDto& dto, const QString& ip, int port);

// The client side of info and hello. An answer is believed only when its fingerprint is
// the one expected (if any) and the one of the certificate that carried that very answer;
// every failure is no device.
class ProbeClient final : public DeviceProber
{
public:
    // What this device is called and where it serves, read at each request.
    struct ThisDevice
    {
        QString alias;
        int port = 0;
        bool serverRunning = false;
    };

    // `http`, `log` and `favorites` (may be null: nothing paired) must outlive the client.
    ProbeClient(ApiClient& http, NetworkLogNotifier& log, const FavoriteDevicesNotifier* favorites, DeviceInfo info,
        QString ownFingerprint, std::function<ThisDevice()> thisDevice);

    QCoro::Task<std::optional<Device>> fetchInfo(QString ip, int port, bool announce,
        std::optional<QString> expectedFingerprint) override;
    QCoro::Task<std::optional<Device>> hello(std::optional<QString> expectedFingerprint, QString ip,
        int port) override;

    RegisterDto ownRegisterDto(const std::optional<QString>& peerFingerprint, const QString& peerIp) const;
    // The paired record by exact fingerprint, or without one by address.
    std::optional<FavoriteDevice> pairedDeviceFor(const std::optional<QString>& fingerprint, const QString& ip) const;
    // The answer's fingerprint against the certificate that carried the answer; logs a mismatch.
    bool checkObservedFingerprint(const QString& ip, const QString& observed, const QString& answerFingerprint);

    const QString& ownFingerprint() const { return m_ownFingerprint; }

private:
    void expect(const std::optional<QString>& fingerprint, const QString& ip, int port);
    // Steps shared by both probes once an answer is in; throws when it is not a RegisterDto.
    std::optional<Device> believe(const ApiResponse& answer, const QString& ip, int port,
        const std::optional<QString>& expected);

    ApiClient& m_http;
    NetworkLogNotifier& m_log;
    const FavoriteDevicesNotifier* m_favorites;
    DeviceInfo m_info;
    QString m_ownFingerprint;
    std::function<ThisDevice()> m_thisDevice;
    // A probe that resumes after the client is gone sees this expire.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace couchwave
