/*
 * Implements the two discovery probes this device sends to a peer: fetchInfo GETs the info route,
 * and hello POSTs this device's RegisterDto. Both register the expected fingerprint, send a
 * request pinned to it, and pass the answer to believe. believe accepts an answer only when its
 * DTO fingerprint matches both the expected one and the certificate seen on the connection, and
 * then builds a Device from it. A shared lifetime token lets a probe that resumes after the client
 * is destroyed return no device without touching the client.
 */
#include "discovery/probe_client.h"

#include "core/core_providers.h"
#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/settings_notifier.h"
#include "net/api_client.h"
#include "net/api_clients.h"
#include "net/api_route.h"

#include <QUrlQuery>

namespace couchwave {

// Only the first character is compared: with "Q10", a peer reporting "Q2" is compatible, while one
// reporting "R10" or an empty version is not.
bool isCompatibleVersion(const QString& version)
{
    return version.startsWith(QLatin1Char(kProtocolVersion[0]));
}

RegisterDto thisDeviceRegisterDto(const QString& alias, int port, const DeviceInfo& info, const QString& fingerprint,
    const std::optional<FavoriteDevice>& grantsFrom)
{
    RegisterDto dto;
    dto.alias = alias;
    dto.deviceModel = info.deviceModel;
    dto.deviceType = info.deviceType;
    dto.fingerprint = fingerprint;
    dto.port = port;
    dto.version = QString::fromLatin1(kProtocolVersion);
    // Without a paired record the DTO's allow field keeps its default value.
    if (grantsFrom) {
        dto.allow = grantsFrom->allow;
    }
    return dto;
}

Device deviceFromRegisterDto(const RegisterDto& dto, const QString& ip, int port)
{
    Device d;
    d.ip = ip;
    // A stated port outside 1..65535, such as 0, or no stated port at all falls back to the port
    // that was probed.
    d.port = dto.port && isValidPort(*dto.port) ? *dto.port : port;
    d.fingerprint = dto.fingerprint;
    d.alias = dto.alias;
    d.deviceModel = dto.deviceModel;
    // A peer that omits its type is listed as unknown.
    d.deviceType = dto.deviceType.value_or(DeviceType::unknown);
    d.allow = dto.allow;
    return d;
}

ProbeClient::ProbeClient(ApiClient& http, NetworkLogNotifier& log, const FavoriteDevicesNotifier* favorites,
    DeviceInfo info, QString ownFingerprint, std::function<ThisDevice()> thisDevice)
    : m_http(http)
    , m_log(log)
    , m_favorites(favorites)
    , m_info(std::move(info))
    , m_ownFingerprint(std::move(ownFingerprint))
    , m_thisDevice(std::move(thisDevice))
{
}

void ProbeClient::expect(const std::optional<QString>& fingerprint, const QString& ip, int port)
{
    // The probe itself is pinned to the fingerprint; the expectation also holds the other
    // probes of that endpoint to it for a while.
    if (fingerprint)
        m_http.registry()->expect(*fingerprint, ip, port);
}

QCoro::Task<std::optional<Device>> ProbeClient::fetchInfo(QString ip, int port, bool announce,
    std::optional<QString> expectedFingerprint)
{
    expect(expectedFingerprint, ip, port);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), m_ownFingerprint);
    // Only an announcing probe tells the peer where to reach this device, and it sends a port only
    // while the server runs.
    if (announce) {
        query.addQueryItem(QStringLiteral("announce"), QStringLiteral("true"));
        const ThisDevice self = m_thisDevice();
        if (self.serverRunning)
            query.addQueryItem(QStringLiteral("port"), QString::number(self.port));
    }
    QUrl url = apiUrl(ApiRoute::info, ip, port);
    url.setQuery(query);
    // Taken before the await: after resuming, an expired token means the client was destroyed and
    // its members must not be touched.
    const std::weak_ptr<int> alive = m_lifetime;
    try {
        auto sending = m_http.send(ApiRequest::get(url).pinnedTo(expectedFingerprint));
        const ApiResponse answer = co_await sending;
        if (alive.expired())
            co_return std::nullopt;
        // A non-object answer makes believe throw; the catch below turns that, like any transport
        // error, into no device without a log line.
        co_return believe(answer, ip, port, expectedFingerprint);
    } catch (const std::exception&) {
        // The heartbeat and the sweeps probe many addresses: failures are not worth a line.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Device>> ProbeClient::hello(std::optional<QString> expectedFingerprint, QString ip, int port)
{
    expect(expectedFingerprint, ip, port);
    m_log.addLine(QStringLiteral("[TCP] Sending /HELLO to %1:%2").arg(ip).arg(port));
    const QUrl url = apiUrl(ApiRoute::hello, ip, port);
    QString failure;
    const std::weak_ptr<int> alive = m_lifetime;
    try {
        auto sending = m_http.send(
            ApiRequest::postJson(url, toJsonBytes(ownRegisterDto(expectedFingerprint, ip))).pinnedTo(expectedFingerprint));
        const ApiResponse answer = co_await sending;
        if (alive.expired())
            co_return std::nullopt;
        co_return believe(answer, ip, port, expectedFingerprint);
    } catch (const std::exception& error) {
        failure = formatRequestError(error);
    }
    // Checked again because the request can fail after the client is gone, and logging would then
    // use a destroyed log.
    if (alive.expired())
        co_return std::nullopt;
    m_log.addLine(QStringLiteral("[TCP] Failed /HELLO to %1:%2: %3").arg(ip).arg(port).arg(failure));
    co_return std::nullopt;
}

std::optional<Device> ProbeClient::believe(const ApiResponse& answer, const QString& ip, int port,
    const std::optional<QString>& expected)
{
    if (!answer.data.isObject())
        throw std::runtime_error("The answer is not a JSON object");
    const RegisterDto dto = fromJson<RegisterDto>(answer.data.toObject());
    // The expected fingerprint is compared case-insensitively; a mismatch is logged and yields no
    // device.
    if (expected && dto.fingerprint.toLower() != expected->toLower()) {
        m_log.addLine(QStringLiteral("[TCP] Device fingerprint mismatch from %1: expected %2, got %3")
                          .arg(ip, *expected, dto.fingerprint));
        return std::nullopt;
    }
    if (!checkObservedFingerprint(ip, answer.peerFingerprint, dto.fingerprint))
        return std::nullopt;
    return deviceFromRegisterDto(dto, ip, port);
}

// Only the answer's fingerprint is lowercased, so the observed one matches only when it is already
// lower case.
bool ProbeClient::checkObservedFingerprint(const QString& ip, const QString& observed, const QString& answerFingerprint)
{
    // Our client refuses peers without a certificate, so an answer always has one; anything
    // else is not to be believed.
    if (!observed.isEmpty() && observed == answerFingerprint.toLower())
        return true;
    m_log.addLine(QStringLiteral("[TCP] Certificate fingerprint mismatch from %1: expected DTO %2, observed TLS %3")
                      .arg(ip, answerFingerprint.toLower(), observed));
    return false;
}

RegisterDto ProbeClient::ownRegisterDto(const std::optional<QString>& peerFingerprint, const QString& peerIp) const
{
    // Read at each call, so a changed alias or port goes out with the next hello.
    const ThisDevice self = m_thisDevice();
    return thisDeviceRegisterDto(self.alias, self.port, m_info, m_ownFingerprint, pairedDeviceFor(peerFingerprint, peerIp));
}

std::optional<FavoriteDevice> ProbeClient::pairedDeviceFor(const std::optional<QString>& fingerprint,
    const QString& ip) const
{
    if (!m_favorites)
        return std::nullopt;
    for (const FavoriteDevice& device : m_favorites->state()) {
        // With a fingerprint the match is exact and case-sensitive and the address is ignored;
        // without one, the first record at that ip wins.
        if (fingerprint ? device.fingerprint == *fingerprint : device.ip == ip)
            return device;
    }
    return std::nullopt;
}

} // namespace couchwave
