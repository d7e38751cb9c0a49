#include "protocol/single_instance.h"

#include "net/api_clients.h"

#include <QUrlQuery>

namespace couchwave {

namespace {
using namespace std::chrono_literals;

constexpr auto kConnectLimit = 100ms;
constexpr auto kSendLimit = 100ms;
// Keeps the whole hand-off within 2 s even when the other instance accepts and never answers.
constexpr auto kReceiveLimit = 1'800ms;
} // namespace

QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port)
{
    auto registry = std::make_shared<FingerprintRegistry>();
    ApiClient client(tlsCredentials(identity), registry, ApiClientLimits{kConnectLimit, kSendLimit, kReceiveLimit});
    QUrl url = apiUrl(QString::fromLatin1(kShowRoutePath), QStringLiteral("127.0.0.1"), port);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(kSingleInstanceToken));
    url.setQuery(query);
    // Only this very instance's identity may answer: another program on the port is no
    // running instance of ours.
    ApiRequest request{"POST", url, {}, {}, std::nullopt, identity.certificateHash};
    try {
        co_await client.send(std::move(request));
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace couchwave
