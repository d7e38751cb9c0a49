/*
 * Helpers and a fixture for driving a running DeviceInstance's HTTP routes over loopback. callTask
 * and call send one ApiRequest and fold both normal answers and RequestError answers into a Reply
 * of status and JSON object body. The DeviceRoutes fixture starts x's server in its constructor,
 * so its URL and request helpers can target x.port() from any test. Those helpers send from y's
 * probe or command client unless another client is passed. postWithoutCertificate goes through a
 * raw TLS connection instead, reaching the routes with no client certificate.
 */
#pragma once

#include "net/api_route.h"
#include "protocol/api_answers.h"
#include "protocol/device_controller.h"
#include "support/device_instance.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "tls_test_peer.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace couchwave::test {

inline const QString kLocalhost = QStringLiteral("127.0.0.1");

// Holds just the status and the JSON object of an answer, which is what the route tests compare.
struct Reply
{
    int status = 0;
    QJsonObject body;
    // Gives an empty string when the body has no "message" key or the value is not a string, so
    // successful answers compare equal to "".
    QString message() const { return body.value(QStringLiteral("message")).toString(); }
};

inline QCoro::Task<Reply> callTask(ApiClient& client, ApiRequest request)
{
    // The -1 survives when sending throws a RequestError with no answer attached, so a missing
    // HTTP answer is never mistaken for a real status.
    Reply reply{-1, {}};
    try {
        auto sending = client.send(std::move(request));
        const ApiResponse answer = co_await sending;
        reply = {answer.status, answer.data.toObject()};
    } catch (const RequestError& error) {
        if (error.answer())
            reply = {error.answer()->status, error.answer()->data.toObject()};
    }
    co_return reply;
}

inline Reply call(ApiClient& client, ApiRequest request)
{
    // Blocking form of callTask, driven to completion through runTask.
    return runTask(callTask(client, std::move(request)));
}

inline QByteArray jsonBytes(const QJsonObject& object)
{
    // Compact output keeps the bytes free of layout whitespace.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The fingerprint comes from the certificate hash of the numbered identity, so a claim made with
// describe(1, ...) matches y's real certificate. A nullopt port lets tests drop the port field.
inline RegisterDto describe(int identity, const QString& alias, std::optional<int> port)
{
    RegisterDto dto;
    dto.alias = alias;
    dto.deviceModel = QStringLiteral("Linux");
    dto.deviceType = DeviceType::linux;
    dto.fingerprint = deviceIdentity(identity).certificateHash;
    dto.port = port;
    dto.version = QStringLiteral("Q10");
    return dto;
}

inline FavoriteDevice pairedRecord(const RegisterDto& peer, const QString& alias, bool withPairId = true)
{
    // Fixed id, address and port, with all six trailing flags true.
    FavoriteDevice record = FavoriteDevice::create(QStringLiteral("00112233445566778899aabbccddeeff"),
        peer.fingerprint, QStringLiteral("10.0.0.9"), 41286, alias, DeviceType::linux, QStringLiteral("Linux"),
        true, true, true, true, true, true);
    // Passing false leaves pairId unset.
    if (withPairId)
        record.pairId = QStringLiteral("ffeeddccbbaa99887766554433221100");
    return record;
}

inline bool waitUntil(const std::function<bool()>& condition)
{
    // Runs the event loop until the condition holds, and gives false if 5000 ms pass first.
    return QTest::qWaitFor(condition, 5000);
}

// The device routes on loopback. X is the instance under test; Y (identity 1) calls it with
// its own certificate, and a third device (identity 2) only ever appears as a client or as a
// claimed fingerprint.
class DeviceRoutes : public testing::Test
{
protected:
    DeviceRoutes()
    {
        // Members are built before this body runs, so x exists here, and once started every helper
        // can use x.port().
        x.start();
    }

    QUrl url(ApiRoute route, const QString& query = {}) const
    {
        QUrl u = apiUrl(route, kLocalhost, x.port());
        // An empty query leaves the URL without a query string.
        if (!query.isEmpty())
            u.setQuery(query);
        return u;
    }
    Reply info(const QString& query) { return call(y.clients.probeHttp(), ApiRequest::get(url(ApiRoute::info, query))); }
    Reply hello(const QByteArray& body, ApiClient* from = nullptr)
    {
        // A null from sends as y's command client; passing another client lets a test speak for a
        // different certificate.
        return call(from ? *from : y.clients.commandHttp(), ApiRequest::postJson(url(ApiRoute::hello), body));
    }
    QByteArray pairBody(const RegisterDto& info) const
    {
        // The fixed second field is sent unchanged with every pair request.
        return toJsonBytes(PairDto{info, QStringLiteral("0123456789abcdef0123456789abcdef")});
    }
    QCoro::Task<Reply> pairTask(const RegisterDto& info, ApiClient* from = nullptr)
    {
        return callTask(from ? *from : y.clients.commandHttp(), ApiRequest::postJson(url(ApiRoute::pair), pairBody(info)));
    }
    // Synchronous form of pairTask; tests that must act while a pair request is still open use
    // pairTask directly.
    Reply pair(const RegisterDto& info, ApiClient* from = nullptr) { return runTask(pairTask(info, from)); }
    // A request over TLS without a client certificate; gives the answer's status.
    int postWithoutCertificate(const char* path, const QByteArray& body)
    {
        RawTlsConnection raw;
        // 0 signals that the TLS connection could not be opened, apart from call's -1 and from any
        // HTTP status.
        if (!runTask(raw.open(quint16(x.port()))))
            return 0;
        // Content-Length is the byte size of body, and no Content-Type header is sent.
        return runTask(raw.exchange(QByteArray("POST ") + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body)).status;
    }
    // A pair counts as pending only while server state exists and has a pairResponseHandler
    // installed.
    bool pairPending() const { return x.server.state() && x.server.state()->pairResponseHandler != nullptr; }

    // Declared before the instances and the third client, which take it by reference, so it is
    // constructed first.
    FakeClock clock;
    DeviceInstance x{0, QStringLiteral("Desk"), clock};
    DeviceInstance y{1, QStringLiteral("Phone"), clock};
    ApiClients third{deviceIdentity(2), std::make_shared<FingerprintRegistry>(clock)};
    // 41999 is only a claimed port; y's real port is known only after y.start().
    const RegisterDto yDto = describe(1, QStringLiteral("Phone"), 41999);
    const RegisterDto thirdDto = describe(2, QStringLiteral("Tablet"), 41998);
};

} // namespace couchwave::test
