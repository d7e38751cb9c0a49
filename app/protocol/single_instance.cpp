#include "protocol/single_instance.h"

#include "net/api_clients.h"

#include <QUrlQuery>

namespace couchwave {

QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port, ApiClientLimits limits)
{
    auto registry = std::make_shared<FingerprintRegistry>();
    ApiClient client(tlsCredentials(identity), registry, limits);
    QUrl url = apiUrl(QString::fromLatin1(kShowRoutePath), QStringLiteral("127.0.0.1"), port);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(kSingleInstanceToken));
    url.setQuery(query);
    // Only this very instance's identity may answer: another program on the port is no
    // running instance of ours.
    ApiRequest request{"POST", url, {}, {}, std::nullopt, identity.certificateHash};
    try {
        auto sending = client.send(std::move(request));
        co_await sending;
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace couchwave
