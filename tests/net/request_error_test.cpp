/*
 * Checks how a failed request becomes a short code and a display text. Answered failures are built
 * by answered() as Status errors carrying a response. Failures without an answer are built from a
 * kind alone. Classification is checked across statuses, bodies and kinds. Formatting is checked
 * for JSON, plain text, no answer and a plain std exception.
 */
#include "net/request_error.h"

#include "support/case_name.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Builds a Status error around a response. With json true, its data is the parsed JSON object;
// with json false, its data is the body as UTF-8 text and the content type is plain text.
RequestError answered(int status, const QByteArray& body, bool json = true)
{
    ApiResponse response;
    response.status = status;
    response.body = body;
    response.contentType = json ? "application/json" : "text/plain; charset=utf-8";
    if (json)
        response.data = QJsonDocument::fromJson(body).object();
    else
        response.data = QString::fromUtf8(body);
    return RequestError(RequestError::Kind::Status, QStringLiteral("Status"), response);
}

struct ClassifyCase
{
    int status;
    QByteArray body;
    bool json;
    // The expected code, compared as Latin-1 text.
    const char* code;
};

class ClassifyRequestError : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyRequestError, GivesTheCode)
{
    const auto& c = GetParam();
    EXPECT_EQ(classifyRequestError(answered(c.status, c.body, c.json)), QString::fromLatin1(c.code));
}

// The rows show that a non-empty code in the JSON body is returned as it is, while an empty one is
// ignored. Several 400 and 404 answers split by message text. A 401 gives unpaired even with an
// empty object. A 409 or a non-JSON 404 falls back to request-failed. Each case is named from its
// status and its body, so a failing row can be told apart.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClassifyRequestError,
    ::testing::Values(
        ClassifyCase{403, R"({"message":"Pairing request declined"})", true, "no-permission"},
        ClassifyCase{409, R"({"message":"Blocked by another session"})", true, "request-failed"},
        ClassifyCase{500, R"({"message":"Media state failed"})", true, "server-error"},
        ClassifyCase{500, R"({"message":"x","code":"accessibilityNotPermitted"})", true, "accessibilityNotPermitted"},
        ClassifyCase{404, "Route not found", false, "request-failed"},
        ClassifyCase{400, R"({"message":"Request body malformed"})", true, "malformed"},
        ClassifyCase{400, R"({"message":"Media action mismatch"})", true, "action-mismatch"},
        ClassifyCase{401, R"({"message":"Unpaired devices"})", true, "unpaired"},
        ClassifyCase{400, R"({"message":"Only http/https URLs are allowed"})", true, "invalid-url"},
        ClassifyCase{404, R"({"message":"File not available"})", true, "invalid-file"},
        ClassifyCase{429, R"({"message":"Too many requests"})", true, "rate-limit"},
        ClassifyCase{501, R"({"message":"mute is not supported on this platform"})", true, "unsupported"},
        ClassifyCase{418, R"({"message":"fail"})", true, "request-failed"}, // shorter than "failed"
        ClassifyCase{400, R"({"message":"Sender port is invalid"})", true, "bad-request"},
        ClassifyCase{401, "{}", true, "unpaired"},
        ClassifyCase{500, R"({"message":"x","code":""})", true, "server-error"}),
    [](const auto& p) { return std::to_string(p.param.status) + '_' + test::caseName(p.param.body.toStdString()); });

// Failures that never got an answer are classified by kind alone, whatever their message.
TEST(ClassifyRequestError, FailuresWithoutAnswerByKind)
{
    using Kind = RequestError::Kind;
    // Timeouts at every stage and connection errors count as network errors.
    for (Kind kind : {Kind::ConnectTimeout, Kind::SendTimeout, Kind::ReceiveTimeout, Kind::ConnectionError})
        EXPECT_EQ(classifyRequestError(RequestError(kind, {})), QStringLiteral("network-error"));
    // A refused certificate, a cancellation, a TLS failure or a bad response counts as
    // request-failed instead.
    for (Kind kind : {Kind::CertificateRefused, Kind::Cancelled, Kind::TlsError, Kind::BadResponse})
        EXPECT_EQ(classifyRequestError(RequestError(kind, {})), QStringLiteral("request-failed"));
}

// An answered failure reads as the status in brackets, then the message. A body code is appended
// to the status after a slash. Without a message, the raw body is shown. A failure without an
// answer, or a plain std exception, gives only its own text.
TEST(FormatRequestError, StatusAndCodeThenText)
{
    EXPECT_EQ(formatRequestError(answered(403, R"({"message":"No permission for mute"})")),
              QStringLiteral("[403] No permission for mute"));
    EXPECT_EQ(formatRequestError(answered(500, R"({"message":"mediaMute failed","code":"nativeMediaFailed"})")),
              QStringLiteral("[500/nativeMediaFailed] mediaMute failed"));
    EXPECT_EQ(formatRequestError(answered(404, "Route not found", false)), QStringLiteral("[404] Route not found"));
    EXPECT_EQ(formatRequestError(answered(403, "{}")), QStringLiteral("[403] {}"));
    EXPECT_EQ(formatRequestError(RequestError(RequestError::Kind::ConnectTimeout, QStringLiteral("Connecting timed out"))),
              QStringLiteral("Connecting timed out"));
    EXPECT_EQ(formatRequestError(std::runtime_error("boom")), QStringLiteral("boom"));
}

} // namespace
} // namespace couchwave
