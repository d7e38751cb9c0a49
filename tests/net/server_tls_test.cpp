#include "core/one_shot.h"
#include "net/connection_watch.h"
#include "net/http_server.h"
#include "protocol/api_answers.h"

#include "protocol/tls_test_peer.h"
#include "support/case_name.h"
#include "support/run_task.h"
#include "support/test_identities.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <thread>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// An answer far larger than the socket buffers of both ends, so that it is still being
// written when the peer goes.
constexpr qsizetype kBigAnswer = 32 * 1024 * 1024;

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20'000);
}

// A client on OpenSSL itself, on a blocking socket in a thread of its own: it offers what
// Qt's client will not (old protocol versions, any suite) and leaves when it likes.
class OpenSslPeer
{
public:
    explicit OpenSslPeer(int version = 0, const char* ciphers = nullptr)
        : m_context(SSL_CTX_new(TLS_client_method()))
    {
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        if (version) {
            SSL_CTX_set_security_level(m_context, 0);
            SSL_CTX_set_min_proto_version(m_context, version);
            SSL_CTX_set_max_proto_version(m_context, version);
        }
        if (ciphers)
            SSL_CTX_set_cipher_list(m_context, ciphers);
    }
    ~OpenSslPeer()
    {
        SSL_free(m_ssl);
        if (m_fd >= 0)
            ::close(m_fd);
        SSL_CTX_free(m_context);
    }

    // The handshake; on failure, the reason OpenSSL gives.
    bool connect(quint16 port)
    {
        m_fd = test::connectToLoopback(port);
        if (m_fd < 0)
            return false;
        m_ssl = SSL_new(m_context);
        SSL_set_fd(m_ssl, m_fd);
        ERR_clear_error();
        const bool done = SSL_connect(m_ssl) == 1;
        m_failure = done ? 0 : ERR_get_error();
        return done;
    }
    // Whether the server refused with an alert, rather than the client giving up by itself.
    bool refusedByAlert() const { return ERR_GET_REASON(m_failure) > SSL_AD_REASON_OFFSET; }

    bool send(const QByteArray& bytes) { return SSL_write(m_ssl, bytes.constData(), int(bytes.size())) == bytes.size(); }
    int readSome()
    {
        char chunk[4096];
        return SSL_read(m_ssl, chunk, sizeof(chunk));
    }
    void sendCloseNotifyAndClose()
    {
        SSL_shutdown(m_ssl);
        ::close(std::exchange(m_fd, -1));
    }
    void reset()
    {
        const linger abortive{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
        ::close(std::exchange(m_fd, -1));
    }

private:
    SSL_CTX* m_context;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    unsigned long m_failure = 0;
};

// Runs the peer's part in a thread while the event loop keeps serving.
void inThread(const std::function<void()>& part)
{
    std::atomic<bool> done{false};
    std::thread thread([&] {
        part();
        done = true;
    });
    const bool finished = waitUntil([&] { return done.load(); });
    thread.join();
    EXPECT_TRUE(finished);
}

// The server's TLS layer against peers that do not behave like our own client.
class ServerTls : public ::testing::Test
{
protected:
    void SetUp() override { start({}); }
    void TearDown() override { hang.close(); }

    void start(HttpServerLimits limits)
    {
        HttpRouter router;
        router.get(QStringLiteral("/velkor/remote/info"), [](HttpRequest request) -> QCoro::Task<HttpResponse> {
            co_return jsonResponse(200, QJsonObject{{QStringLiteral("fingerprint"), request.peerFingerprint}});
        });
        router.get(QStringLiteral("/big"), [](HttpRequest) -> QCoro::Task<HttpResponse> {
            co_return HttpResponse::plainText(200, QString(kBigAnswer, QLatin1Char('z')));
        });
        router.get(QStringLiteral("/hang"), [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
            ++hangsEntered;
            hanging = request.connection;
            auto waiting = hang.wait();
            co_await waiting;
            co_return jsonResponse(200);
        });
        server.reset();
        server = std::make_unique<HttpServer>(std::move(router), alpha.certificate, alpha.privateKey, limits);
        server->bind(0);
        port = server->port();
    }

    test::RawAnswer info()
    {
        test::RawTlsConnection connection;
        EXPECT_TRUE(runTask(connection.open(port)));
        return runTask(connection.exchange("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n\r\n"));
    }

    TlsCredentials alpha = test::testIdentity(QStringLiteral("alpha"));
    std::unique_ptr<HttpServer> server;
    quint16 port = 0;
    OneShot<bool> hang;
    int hangsEntered = 0;
    std::shared_ptr<const ConnectionWatch> hanging;
};

TEST_F(ServerTls, RoutesSeeNoFingerprintWithoutAClientCertificate)
{
    const auto answer = info();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("fingerprint")).toString(QStringLiteral("?")),
              QString());
}

struct OfferCase
{
    const char* name;
    int version;
    const char* ciphers;
    bool accepted;
};

class OfferedTls : public ServerTls, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(OfferedTls, OnlyTls12WithEphemeralKeysAndAeadOrLaterIsAccepted)
{
    const OfferCase& c = GetParam();
    bool accepted = false;
    bool alert = false;
    inThread([&] {
        OpenSslPeer peer(c.version, c.ciphers);
        accepted = peer.connect(port);
        alert = peer.refusedByAlert();
    });
    EXPECT_EQ(accepted, c.accepted);
    if (!c.accepted) {
        EXPECT_TRUE(alert) << "the client gave up before the server could refuse";
    }
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Offers, OfferedTls,
    ::testing::Values(OfferCase{"Tls13", TLS1_3_VERSION, nullptr, true},
        OfferCase{"Tls12EcdheGcm", TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", true},
        OfferCase{"Tls12StaticRsa", TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-SHA256", false},
        OfferCase{"Tls12EcdheCbc", TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA384", false},
        OfferCase{"Tls11", TLS1_1_VERSION, "ALL:@SECLEVEL=0", false},
        OfferCase{"Tls10", TLS1_VERSION, "ALL:@SECLEVEL=0", false}),
    test::NamedCase());

// Bytes that are no TLS handshake, or only its beginning.
struct HandshakeCase
{
    const char* name;
    QByteArray bytes;
    HttpServerLimits limits;
};

class BrokenHandshake : public ServerTls, public ::testing::WithParamInterface<HandshakeCase>
{
};

TEST_P(BrokenHandshake, ClosesTheConnectionAndTheServerServesOn)
{
    start(GetParam().limits);
    test::RawTlsConnection connection;
    ASSERT_TRUE(runTask(connection.openWithoutTls(port)));
    connection.socket()->write(GetParam().bytes);
    EXPECT_TRUE(runTask(connection.waitClosed(20s)));
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
    EXPECT_EQ(info().status, 200);
}

INSTANTIATE_TEST_SUITE_P(Handshakes, BrokenHandshake,
    ::testing::Values(
        // Refused at once: the handshake limit is far away.
        HandshakeCase{"PlainHttpInsteadOfAClientHello", "GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\n\r\n", {.handshake = 60s}},
        HandshakeCase{"NoTlsRecord", QByteArray(64, '\x07'), {.handshake = 60s}},
        // Closed by the handshake limit, which the whole handshake of the request that follows
        // must still stay within, also in a sanitized build.
        HandshakeCase{"AClientHelloCutShort", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), {.handshake = 2s}}),
    test::NamedCase());

enum class Leaving { Reset, CloseNotify };

struct LeavingCase
{
    const char* name;
    Leaving how;
};

class PeerLeavesMidAnswer : public ServerTls, public ::testing::WithParamInterface<LeavingCase>
{
};

TEST_P(PeerLeavesMidAnswer, EndsTheConnectionAndTheServerServesOn)
{
    bool begun = false;
    inThread([&] {
        OpenSslPeer peer;
        begun = peer.connect(port) && peer.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n") && peer.readSome() > 0;
        if (GetParam().how == Leaving::Reset)
            peer.reset();
        else
            peer.sendCloseNotifyAndClose();
    });
    EXPECT_TRUE(begun);
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
    EXPECT_EQ(info().status, 200);
}

INSTANTIATE_TEST_SUITE_P(Leaving, PeerLeavesMidAnswer,
    ::testing::Values(LeavingCase{"Reset", Leaving::Reset}, LeavingCase{"CloseNotify", Leaving::CloseNotify}),
    test::NamedCase());

TEST_F(ServerTls, APeerThatLeavesWhileItsHandlerAwaitsIsLetGo)
{
    test::RawTlsConnection connection;
    ASSERT_TRUE(runTask(connection.open(port)));
    connection.socket()->write("GET /hang HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return hangsEntered == 1; }));
    ASSERT_TRUE(hanging);
    EXPECT_FALSE(hanging->isClosed());
    bool heard = false;
    auto watching = [](std::shared_ptr<const ConnectionWatch> watch, bool* closed) -> QCoro::Task<void> {
        auto closing = watch->closed();
        *closed = co_await closing;
    }(hanging, &heard);
    connection.socket()->abort();
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
    // The handler hears it, so that one waiting for a person can stop waiting.
    EXPECT_TRUE(waitUntil([&] { return heard; }));
    hang.set(true); // its answer has nowhere to go
    EXPECT_EQ(info().status, 200);
}

// Sessions are never resumed, so TLS 1.3 handshakes end without a NewSessionTicket (two come
// after every handshake by OpenSSL's default), as seen by the openssl tool itself.
TEST_F(ServerTls, Tls13HandshakesSendNoSessionTickets)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (tool.isEmpty())
        GTEST_SKIP() << "the openssl command is not installed";
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(tool, {QStringLiteral("s_client"), QStringLiteral("-tls1_3"), QStringLiteral("-msg"),
                           QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(waitUntil([&] { return client.state() == QProcess::Running; }));
    // The request makes the tool wait for an answer, by which time any ticket has come.
    client.write("GET /velkor/remote/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        output += client.readAll();
        return output.contains("\"fingerprint\"");
    })) << output.toStdString();
    client.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return client.state() == QProcess::NotRunning; }));
    output += client.readAll();
    EXPECT_TRUE(output.contains("TLSv1.3")) << output.toStdString();
    EXPECT_TRUE(output.contains("Finished")) << output.toStdString();
    EXPECT_FALSE(output.contains("NewSessionTicket")) << output.toStdString();
}

} // namespace
} // namespace couchwave
