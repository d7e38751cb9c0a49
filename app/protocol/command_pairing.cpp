// The pairing request of CommandClient.
#include "protocol/command_client.h"

#include "core/detached_task.h"
#include "core/favorite_devices_notifier.h"
#include "core/network_log_notifier.h"
#include "core/record.h"
#include "core/uuid.h"
#include "net/api_clients.h"
#include "net/api_route.h"
#include "net/request_error.h"
#include "i18n/translation_settings.h"
#include "protocol/paired_requests.h"
#include "protocol/this_device_notifier.h"

namespace couchwave {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The record this device keeps for the peer once it approves: this device's new id for it,
// the peer's description, and the grants of an earlier record (all granted without one).
FavoriteDevice pairingCandidate(const Device& device, const std::optional<FavoriteDevice>& existing)
{
    FavoriteDevice candidate;
    // The id is a fresh UUID without dashes. It goes to the peer as the id this device chose,
    // while pairId stays empty until an approving answer supplies the peer's id.
    candidate.id = newUuid().remove(QLatin1Char('-'));
    candidate.fingerprint = device.fingerprint;
    candidate.ip = device.ip;
    candidate.port = device.port;
    candidate.deviceType = device.deviceType;
    candidate.deviceModel = device.deviceModel;
    // An existing record's alias wins over the one the peer announces now.
    candidate.alias = existing ? existing->alias : device.alias;
    candidate.pairId.reset();
    if (existing) {
        candidate.editedAlias = existing->editedAlias;
        candidate.allow = existing->allow;
        candidate.remoteAllow = existing->remoteAllow;
        candidate.hideDevice = existing->hideDevice;
    } else {
        // Without a record, the grants the peer announced stand for what it allows this device
        // until its answer replaces them.
        candidate.remoteAllow = device.allow;
    }
    return candidate;
}

PairDto pairingRequest(const Device& me, const FavoriteDevice& candidate)
{
    RegisterDto info;
    info.alias = me.alias;
    info.deviceModel = me.deviceModel;
    info.deviceType = me.deviceType;
    info.fingerprint = me.fingerprint;
    info.port = me.port;
    info.version = QStringLiteral("Q10");
    // The grants sent are the candidate's, so an earlier record's choices for the peer are offered
    // again.
    info.allow = candidate.allow;
    return PairDto{info, candidate.id};
}

} // namespace

QCoro::Task<void> CommandClient::requestPairing(Device device, bool confirm)
{
    // With confirm set, the surface asks the user first, and a refusal ends the request without
    // any notice.
    if (confirm) {
        auto asked = m_surface.confirmPairing(device);
        if (!co_await asked)
            co_return;
    }
    // The lookup is by fingerprint, so a peer that changed its address still finds its earlier
    // record.
    const std::optional<FavoriteDevice> existing = m_favorites.find(device.fingerprint);
    FavoriteDevice candidate = pairingCandidate(device, existing);
    const QString name = displayName(candidate);
    const Translations texts = m_texts.currentTranslations();
    // The body is built from this device's current state and carries the candidate's new id.
    const PairDto body = pairingRequest(m_thisDevice.state(), candidate);

    log(QStringLiteral("[TCP] Sending /PAIR to ") + device.alias + QStringLiteral(", ") + device.ip);
    notice(texts.pairing().requestSent(name), false);

    // No receive limit: the target holds the request while its user decides.
    std::optional<ApiResponse> response;
    // The exception is kept and handled after the try block because a coroutine may not co_await
    // inside a catch handler.
    std::exception_ptr error;
    try {
        auto sent = m_clients.commandHttp().send(
            ApiRequest::postJson(apiUrl(ApiRoute::pair, device.ip, device.port), toJsonBytes(body))
                .pinnedTo(device.fingerprint));
        response = co_await sent;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        auto failed = failPairing(device, name, error);
        co_await failed;
        co_return;
    }

    log(QStringLiteral("[TCP] Pairing response from ") + device.alias + QStringLiteral(": ")
        + QString::number(response->status));
    if (response->status != 200) {
        notice(texts.pairing().failedWithError(response->status, name), true);
        co_return;
    }
    std::optional<PairDto> answer;
    try {
        // A body that is not an object, or that fails to parse, leaves answer empty and is
        // reported like any invalid answer.
        if (response->data.isObject())
            answer = fromJson<PairDto>(response->data.toObject());
    } catch (const std::exception&) {
    }
    // Fingerprints compare case-insensitively, so an expected AB12 matches ab12. An answer from
    // any other fingerprint is dropped as invalid.
    if (answer && answer->info.fingerprint.toLower() != device.fingerprint.toLower()) {
        log(QStringLiteral("[TCP] Pairing fingerprint mismatch from ") + device.alias + QStringLiteral(": expected ")
            + device.fingerprint + QStringLiteral(", got ") + answer->info.fingerprint);
        answer.reset();
    }
    if (!answer) {
        notice(texts.pairing().failedInvalidResponse(name), true);
        co_return;
    }
    const RegisterDto& granted = answer->info;
    log(QStringLiteral("[TCP] Pairing permissions from ") + device.alias + QStringLiteral(": playback ")
        + flag(granted.allow.playback) + QStringLiteral(", volume ") + flag(granted.allow.volume)
        + QStringLiteral(", open-url ") + flag(granted.allow.openUrl) + QStringLiteral(", open-file ")
        + flag(granted.allow.openFile) + QStringLiteral(", full-screen ") + flag(granted.allow.fullScreen));
    // Only now is the record saved, with the peer's pair id and the grants it actually gave in
    // place of the announced ones.
    candidate.pairId = answer->pairId;
    candidate.remoteAllow = granted.allow;
    auto saved = m_favorites.save(candidate);
    co_await saved;
    notice(texts.pairing().pairedWith(name), false);
}

void CommandClient::startPairing(Device device, bool confirm)
{
    // The callback captures the surface pointer and a copy of the alias rather than the client
    // itself.
    PairingSurface* surface = &m_surface;
    const QString name = device.alias;
    runDetached(requestPairing(device, confirm), lcNetwork(), QStringLiteral("Pairing with ") + name + u':',
        [surface, name](const QString& text) { surface->showNotice(name + QStringLiteral(": ") + text, true); });
}

QCoro::Task<void> CommandClient::failPairing(const Device& device, const QString& name, std::exception_ptr error)
{
    const Translations texts = m_texts.currentTranslations();
    std::optional<RequestError> requestError;
    QString text;
    try {
        // Rethrowing sorts the stored exception. A RequestError keeps its details for the status
        // checks below, and other exceptions yield only text.
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        requestError = e;
        text = formatRequestError(e);
    } catch (const std::exception& e) {
        text = formatRequestError(e);
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    log(QStringLiteral("[TCP] Error while pairing with ") + device.alias + QStringLiteral(": ") + text);
    if (!requestError) {
        notice(text, true);
        co_return;
    }
    // An HTTP answer is judged by its status, matching the pair route's refusals. For example, 409
    // means another device's request is pending there, and 403 means a decline.
    if (const std::optional<ApiResponse>& answer = requestError->answer()) {
        switch (answer->status) {
        case 403:
            notice(texts.pairing().requestDeclined(name), true);
            co_return;
        case 409:
            notice(texts.pairing().anotherRequestInProgress(name), true);
            co_return;
        case 429:
            // This device's earlier request still waits there.
            notice(texts.pairing().waitingForApproval(name), false);
            co_return;
        default:
            notice(name + QStringLiteral(": ") + text, true);
            co_return;
        }
    }
    // On a connection error the device is looked up again. If it is gone, the notice says it is
    // offline instead of showing the raw error.
    if (requestError->kind() == RequestError::Kind::ConnectionError) {
        auto refreshed = m_surface.refreshNearbyDevice(device);
        const bool stillThere = co_await refreshed;
        notice(stillThere ? text : texts.devices().isOffline(name), true);
        co_return;
    }
    notice(name + QStringLiteral(": ") + text, true);
}

} // namespace couchwave
