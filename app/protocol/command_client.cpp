/*
 * Sends commands to paired devices. Each public command first finds or obtains a paired record.
 * sendCommand then posts the request pinned to the record's fingerprint, waits at most the command
 * limit, and records the outcome in history. It turns failures into UnpairedError or CommandError.
 * The send runs as its own task that reports its end through a OneShot, so the wait can give up on
 * its own timer. Media-state and file-list queries use only a stored pairing and record no
 * history.
 */
#include "protocol/command_client.h"

#include "core/favorite_devices_notifier.h"
#include "core/one_shot.h"
#include "core/history_notifier.h"
#include "core/network_log_notifier.h"
#include "core/record.h"
#include "core/uuid.h"
#include "net/api_clients.h"
#include "net/api_route.h"
#include "net/fingerprint_registry.h"
#include "net/request_error.h"
#include "i18n/translation_settings.h"
#include "protocol/paired_requests.h"
#include "protocol/this_device_notifier.h"

namespace couchwave {

namespace {

// Hands the request's end (a null pointer for an answer, else its failure) to whoever still
// waits.
QCoro::Task<void> forwardEnd(QCoro::Task<ApiResponse> sending, OneShot<std::exception_ptr> end)
{
    // Only how the request ended matters: the answer value is dropped, and a null exception_ptr
    // stands for success.
    std::exception_ptr failure;
    try {
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    end.set(failure);
}

} // namespace

Device deviceFromFavorite(const FavoriteDevice& record, const QString& ip)
{
    Device device;
    device.ip = ip;
    device.port = record.port;
    device.fingerprint = record.fingerprint;
    // The alias shown is the record's display name, not a stored raw alias.
    device.alias = displayName(record);
    device.deviceModel = record.deviceModel;
    device.deviceType = record.deviceType;
    device.allow = record.remoteAllow;
    return device;
}

CommandClient::CommandClient(FavoriteDevicesNotifier& favorites, HistoryNotifier& history,
    NetworkLogNotifier& networkLog, ApiClients& clients, const ThisDeviceNotifier& thisDevice, PairingSurface& surface,
    const TranslationSettings& texts, const Clock& clock, CommandClientLimits limits)
    : m_favorites(favorites)
    , m_history(history)
    , m_networkLog(networkLog)
    , m_clients(clients)
    , m_thisDevice(thisDevice)
    , m_surface(surface)
    , m_texts(texts)
    , m_clock(clock)
    , m_limits(limits)
{
}

void CommandClient::log(const QString& line)
{
    m_networkLog.addLine(line);
}

void CommandClient::notice(const QString& text, bool isError)
{
    m_surface.showNotice(text, isError);
}

std::optional<FavoriteDevice> CommandClient::storedPairedRecord(const Device& device) const
{
    std::optional<FavoriteDevice> record = m_favorites.find(device.fingerprint);
    // A stored favorite without a pair id counts as not paired.
    if (record && record->pairId)
        return record;
    return std::nullopt;
}

QCoro::Task<std::optional<FavoriteDevice>> CommandClient::pairedRecordFor(Device device)
{
    if (std::optional<FavoriteDevice> record = storedPairedRecord(device))
        co_return record;
    // Pairing reports its outcome in notices only, so the store is read again to learn whether it
    // succeeded.
    auto pairing = requestPairing(device);
    co_await pairing;
    co_return storedPairedRecord(device);
}

void CommandClient::recordOutgoing(const FavoriteDevice& record, QString ip, MediaHistoryEntry entry)
{
    entry.direction = MediaHistoryDirection::outgoing;
    // The peer fields come from the stored record, not from the Device; only the ip is taken as
    // given.
    entry.alias = displayName(record);
    entry.deviceType = record.deviceType;
    entry.fingerprint = record.fingerprint;
    entry.ip = std::move(ip);
    // action is read before the call, because entry is moved in the same statement and argument
    // order is unspecified.
    const MediaAction action = entry.command;
    recordBestEffort(m_history, std::move(entry), lcHistory(),
        QStringLiteral("Failed to record outgoing command ") + wireName(action));
}

QCoro::Task<void> CommandClient::sendCommand(Device device, FavoriteDevice record, ApiRequest request,
    QString routeLabel, MediaHistoryEntry details)
{
    const QString target = device.alias + QStringLiteral(", ") + device.ip;
    log(QStringLiteral("[TCP] Sending ") + routeLabel + QStringLiteral(" to ") + target);

    // The limit holds for the whole command, connecting included: a peer that accepted the
    // connection and then hung is given up on like one that does not answer.
    const std::chrono::milliseconds limit = m_limits.commandReceive;
    // Nor is it written once that limit has passed: a peer that wakes up later (SIGCONT) finds
    // the connection closed, so a command reported as failed is never carried out late.
    request.deliveryLimit = limit;
    // forwardEnd sets this when the request finishes; end.wait(limit) gives none if the limit
    // passes first.
    OneShot<std::exception_ptr> end;
    // Only the paired device itself may receive the command and its pair id.
    auto sending = m_clients.commandHttp().send(std::move(request).pinnedTo(record.fingerprint));
    // The send and the wait are separate tasks, so the limit ends the wait even if the send never
    // finishes.
    auto forwarding = forwardEnd(std::move(sending), end);
    auto waiting = end.wait(limit);
    const std::optional<std::exception_ptr> ended = co_await waiting;

    std::optional<RequestError> requestError;
    std::exception_ptr otherError;
    // The limit is shown in seconds: 10 000 ms gives 10 and 2 500 ms gives 2.5.
    if (!ended) {
        requestError = RequestError(RequestError::Kind::ReceiveTimeout,
            QStringLiteral("No answer from %1 within %2 s").arg(target).arg(limit.count() / 1000.0));
    } else if (*ended) {
        // Rethrowing sorts the failure: a RequestError keeps its kind and any answer for
        // classification, and anything else goes to errorText.
        try {
            std::rethrow_exception(*ended);
        } catch (const RequestError& e) {
            requestError = e;
        } catch (...) {
            otherError = std::current_exception();
        }
    }

    MediaHistoryEntry entry = std::move(details);
    if (!requestError && !otherError) {
        // Performed here means the request ended without an exception.
        entry.result = MediaHistoryResult::performed;
        recordOutgoing(record, device.ip, entry);
        log(QStringLiteral("[TCP] Dispatched ") + routeLabel + QStringLiteral(" to ") + target);
        co_return;
    }
    entry.result = MediaHistoryResult::failed;
    // A failed entry carries no expected playback or mute state; the reason and any HTTP status
    // take their place.
    entry.playbackState.reset();
    entry.systemMuted.reset();
    if (requestError) {
        entry.reason = classifyRequestError(*requestError);
        // Only a RequestError that carries an answer has a status; a timeout has none.
        if (requestError->answer())
            entry.statusCode = requestError->answer()->status;
    } else {
        entry.reason = QStringLiteral("request-failed");
    }
    // The failure is recorded before anything is thrown, so history holds it whatever the caller
    // does with the error.
    recordOutgoing(record, device.ip, entry);
    if (requestError && requestError->answer() && requestError->answer()->status == 401)
        throw UnpairedError();
    // Every failure other than a 401, timeouts included, becomes a CommandError carrying its text.
    throw CommandError(requestError ? formatRequestError(*requestError) : errorText(otherError));
}

QCoro::Task<void> CommandClient::sendMediaAction(MediaAction action, Device device,
    std::optional<MediaHistoryPlaybackState> expectedPlaybackState, std::optional<bool> expectedSystemMuted)
{
    auto lookup = pairedRecordFor(device);
    const std::optional<FavoriteDevice> record = co_await lookup;
    // When pairing was declined or failed, nothing is sent and nothing is thrown.
    if (!record)
        co_return;
    // The body carries the pair id and the clock's current time in milliseconds since the epoch.
    const MediaActionDto body{*record->pairId, action, m_clock.now().toMSecsSinceEpoch()};
    // The request's receive limit equals the command limit that sendCommand also enforces around
    // the whole send.
    ApiRequest request = ApiRequest::postJson(mediaActionUrl(device, action), toJsonBytes(body), m_limits.commandReceive);
    auto sent = sendCommand(device, *record, std::move(request), QStringLiteral("/MEDIA:") + wireName(action),
        {.command = action, .playbackState = expectedPlaybackState, .systemMuted = expectedSystemMuted});
    co_await sent;
}

QCoro::Task<void> CommandClient::openFile(QString fileId, QString fileName, Device device)
{
    auto lookup = pairedRecordFor(device);
    const std::optional<FavoriteDevice> record = co_await lookup;
    if (!record)
        co_return;
    const OpenFileDto body{*record->pairId, fileId, m_clock.now().toMSecsSinceEpoch()};
    ApiRequest request = ApiRequest::postJson(apiUrl(ApiRoute::openFile, device.ip, device.port), toJsonBytes(body),
        m_limits.commandReceive);
    auto sent = sendCommand(device, *record, std::move(request), QStringLiteral("/OPEN-FILE"),
        {.command = MediaAction::openFile, .url = fileName, .fileId = fileId});
    co_await sent;
}

QCoro::Task<void> CommandClient::openUrl(Device device, QString url)
{
    auto lookup = pairedRecordFor(device);
    const std::optional<FavoriteDevice> record = co_await lookup;
    if (!record)
        co_return;
    const OpenUrlDto body{*record->pairId, url, m_clock.now().toMSecsSinceEpoch()};
    ApiRequest request = ApiRequest::postJson(apiUrl(ApiRoute::openUrl, device.ip, device.port), toJsonBytes(body),
        m_limits.commandReceive);
    auto sent = sendCommand(device, *record, std::move(request), QStringLiteral("/OPEN-URL"),
        {.command = MediaAction::openUrl, .url = url});
    co_await sent;
}

QCoro::Task<MediaStateResult> CommandClient::fetchMediaState(Device device)
{
    const std::optional<FavoriteDevice> record = storedPairedRecord(device);
    if (!record)
        co_return MediaStateResult{};
    // The pair id travels as a query parameter on the GET.
    const QUrl url = apiUrlWithQuery(ApiRoute::mediaState, device, {{QStringLiteral("pairId"), *record->pairId}});
    std::optional<ApiResponse> response;
    bool answered = false;
    try {
        auto sent = m_clients.mediaStateHttp().send(ApiRequest::get(url).pinnedTo(record->fingerprint));
        response = co_await sent;
    } catch (const RequestError& e) {
        // A RequestError that still carries an HTTP answer marks the device reachable even though
        // no state was read; any other exception leaves it unreachable.
        answered = e.answer().has_value();
    } catch (...) {
    }
    if (!response)
        co_return MediaStateResult{std::nullopt, answered};
    // A non-200 answer proves the target is reachable but yields no state.
    if (response->status != 200)
        co_return MediaStateResult{std::nullopt, true};
    try {
        // A body that does not parse as a media state still counts as reachable.
        co_return MediaStateResult{MediaState::fromJson(response->data, m_clock), true};
    } catch (const std::exception&) {
        co_return MediaStateResult{std::nullopt, true};
    }
}

QCoro::Task<RemoteFileList> CommandClient::listFiles(Device device)
{
    const std::optional<FavoriteDevice> record = storedPairedRecord(device);
    // Unlike the commands, this throws when there is no stored pairing instead of asking for one.
    if (!record)
        throw CommandError(m_texts.currentTranslations().common().devicesNotPaired());
    log(QStringLiteral("[TCP] Sending /MEDIA:files to ") + device.alias + QStringLiteral(", ") + device.ip);
    ApiRequest request
        = ApiRequest::get(apiUrlWithQuery(ApiRoute::mediaFiles, device, {{QStringLiteral("pairId"), *record->pairId}}));
    // Listing uses its own receive limit (20 s by default, against 10 s for commands), and the pin
    // is set on the request directly.
    request.receiveLimit = m_limits.listingReceive;
    request.pin = record->fingerprint;

    std::optional<ApiResponse> response;
    bool unpaired = false;
    std::exception_ptr error;
    try {
        auto sent = m_clients.commandHttp().send(std::move(request));
        response = co_await sent;
    } catch (const RequestError& e) {
        unpaired = e.answer() && e.answer()->status == 401;
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    // A 401 becomes UnpairedError; any other failure becomes CommandError with its text.
    if (unpaired)
        throw UnpairedError();
    if (error)
        throw CommandError(errorText(error));
    // response holds a value here, since every path without one has thrown; the listing must be a
    // JSON object before conversion.
    if (!response->data.isObject())
        throw CommandError(QStringLiteral("The file list is not a JSON object"));
    try {
        co_return fromJson<MediaFileListDto>(response->data.toObject());
    } catch (const std::exception& e) {
        // A listing that does not convert fails the same way as a failed request, as a
        // CommandError.
        throw CommandError(formatRequestError(e));
    }
}

} // namespace couchwave
