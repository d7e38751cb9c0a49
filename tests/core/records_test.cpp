#include "core/device_records.h"
#include "core/media_records.h"
#include "support/case_name.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace couchwave {
namespace {

// Full JSON texts of each record, in the declared order, as the records write them.
constexpr const char* kFavorite =
    R"({"id":"5b1c","fingerprint":"ab12","ip":"10.0.0.7","port":41286,"alias":"Den",)"
    R"("deviceType":"mac","deviceModel":"MacBook","pairId":"77aa","allowPlayback":true,)"
    R"("allowVolume":false,"allowOpenUrl":true,"allowOpenFile":true,"allowFullScreen":false,)"
    R"("remoteAllowPlayback":true,"remoteAllowVolume":true,"remoteAllowOpenUrl":false,)"
    R"("remoteAllowOpenFile":true,"remoteAllowFullScreen":true,"hideDevice":true,)"
    R"("editedAlias":"Den TV"})";
constexpr const char* kDevice =
    R"({"ip":"10.0.0.7","port":41286,"fingerprint":"ab12","alias":"Den","deviceModel":null,)"
    R"("deviceType":"windows","allowPlayback":true,"allowVolume":true,"allowOpenUrl":false,)"
    R"("allowOpenFile":true,"allowFullScreen":true})";
constexpr const char* kRegister =
    R"({"alias":"Den","deviceModel":"PC","deviceType":"linux","fingerprint":"ab12","port":41286,)"
    R"("version":"Q10","allowPlayback":true,"allowVolume":true,"allowOpenUrl":true,)"
    R"("allowOpenFile":false,"allowFullScreen":true})";
constexpr const char* kPair =
    R"({"info":{"alias":"Den","deviceModel":null,"deviceType":null,"fingerprint":"ab12",)"
    R"("port":null,"version":"Q10","allowPlayback":true,"allowVolume":true,"allowOpenUrl":true,)"
    R"("allowOpenFile":true,"allowFullScreen":true},"pairId":"77aa"})";
constexpr const char* kNearby =
    R"({"runningIps":["10.0.0.2","192.168.1.4"],"devices":{"10.0.0.7":{"ip":"10.0.0.7",)"
    R"("port":41286,"fingerprint":"ab12","alias":"Den","deviceModel":"PC","deviceType":"linux",)"
    R"("allowPlayback":true,"allowVolume":true,"allowOpenUrl":true,"allowOpenFile":true,)"
    R"("allowFullScreen":true}},"scanningNow":true,"discoverable":false})";
constexpr const char* kSecurity =
    R"({"privateKey":"-----BEGIN PRIVATE KEY-----\n","certificate":"-----BEGIN CERTIFICATE-----\n",)"
    R"("certificateHash":"ab12"})";
constexpr const char* kNetwork = R"({"localIps":["192.168.1.4","10.0.0.2"],"initialized":true})";
constexpr const char* kLog = R"({"timestamp":"2023-11-14T22:13:20.123Z","log":"[TCP] hello"})";
constexpr const char* kMediaAction = R"({"pairId":"77aa","action":"volumeUp","ts":1700000000123})";
constexpr const char* kOpenUrl =
    R"({"pairId":"77aa","url":"https://example.org/v?a=1&b=é","ts":1700000000123})";
constexpr const char* kOpenFile = R"({"pairId":"77aa","fileId":"9f3b","ts":1700000000123})";
constexpr const char* kMediaFile =
    R"({"id":"9f3b","name":"Film.MKV","ext":"mkv","sizeBytes":734003200,"folderLabel":"Videos",)"
    R"("modifiedMs":1700000000123})";
constexpr const char* kMediaFileList =
    R"({"files":[{"id":"9f3b","name":"a.mp3","ext":"mp3","sizeBytes":null,"folderLabel":null,)"
    R"("modifiedMs":null},{"id":"11c0","name":"b.mp4","ext":"mp4","sizeBytes":1,)"
    R"("folderLabel":"/","modifiedMs":2}],"truncated":true})";
constexpr const char* kHistory =
    R"({"id":"0f9e","command":"fullScreen","direction":"outgoing","result":"failed",)"
    R"("timestamp":"2023-11-14T22:13:20.123Z","fingerprint":"ab12","alias":"Den",)"
    R"("deviceType":"windows","ip":"10.0.0.7","statusCode":403,"reason":"no-permission",)"
    R"("url":null,"fileId":null,"playbackState":"paused","systemMuted":false,"count":3})";

struct RecordCase
{
    const char* name;
    const char* json;
    // Fields whose absence fails decoding; every other field may be left out.
    QStringList requiredFields;
    // Decodes and encodes again.
    std::function<QByteArray(const QByteArray&)> roundTrip;
};

template<Record R>
std::function<QByteArray(const QByteArray&)> roundTripOf()
{
    return [](const QByteArray& json) { return toJsonBytes(fromJsonBytes<R>(json)); };
}

const std::vector<RecordCase>& allRecords()
{
    static const std::vector<RecordCase> cases{
        {"FavoriteDevice", kFavorite,
            {"id", "fingerprint", "ip", "port", "alias", "deviceType"},
            roundTripOf<FavoriteDevice>()},
        {"Device", kDevice, {"ip", "port", "fingerprint", "alias", "deviceType"},
            roundTripOf<Device>()},
        {"RegisterDto", kRegister, {"alias", "fingerprint", "version"},
            roundTripOf<RegisterDto>()},
        {"PairDto", kPair, {"info", "pairId"}, roundTripOf<PairDto>()},
        {"NearbyDevicesState", kNearby, {"runningIps", "devices", "scanningNow", "discoverable"},
            roundTripOf<NearbyDevicesState>()},
        {"StoredSecurityContext", kSecurity, {"privateKey", "certificate", "certificateHash"},
            roundTripOf<StoredSecurityContext>()},
        {"NetworkState", kNetwork, {"localIps", "initialized"}, roundTripOf<NetworkState>()},
        {"LogEntry", kLog, {"timestamp", "log"}, roundTripOf<LogEntry>()},
        {"MediaActionDto", kMediaAction, {"pairId", "action", "ts"}, roundTripOf<MediaActionDto>()},
        {"OpenUrlDto", kOpenUrl, {"pairId", "url", "ts"}, roundTripOf<OpenUrlDto>()},
        {"OpenFileDto", kOpenFile, {"pairId", "fileId", "ts"}, roundTripOf<OpenFileDto>()},
        {"MediaFileDto", kMediaFile, {"id", "name", "ext"}, roundTripOf<MediaFileDto>()},
        {"MediaFileListDto", kMediaFileList, {"files"}, roundTripOf<MediaFileListDto>()},
        {"MediaHistoryEntry", kHistory, {"id", "command", "direction", "result", "timestamp"},
            roundTripOf<MediaHistoryEntry>()},
    };
    return cases;
}

class RecordJson : public testing::TestWithParam<RecordCase>
{};

TEST_P(RecordJson, RoundTripsInDeclaredOrder)
{
    EXPECT_EQ(GetParam().roundTrip(GetParam().json), QByteArray(GetParam().json));
}

// Each member left out, and each set to null: required ones fail with the route's text,
// the others read their default.
TEST_P(RecordJson, FailsExactlyOnMissingRequiredFields)
{
    const QJsonObject full = QJsonDocument::fromJson(GetParam().json).object();
    for (const QString& key : full.keys()) {
        for (const bool asNull : {false, true}) {
            QJsonObject object = full;
            if (asNull)
                object.insert(key, QJsonValue::Null);
            else
                object.remove(key);
            const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
            if (!GetParam().requiredFields.contains(key)) {
                EXPECT_NO_THROW(GetParam().roundTrip(json)) << key.toStdString();
                continue;
            }
            try {
                GetParam().roundTrip(json);
                ADD_FAILURE() << "decoded without " << key.toStdString();
            } catch (const DecodeError& e) {
                EXPECT_EQ(e.message(), "Parameter " + key + " is missing.");
                EXPECT_EQ(e.record(), GetParam().name);
                EXPECT_EQ(e.field(), key);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordJson, testing::ValuesIn(allRecords()),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FavoriteDeviceJson, OldStoredTextReadsNewFieldsWithTheirDefaults)
{
    const FavoriteDevice device = fromJsonText<FavoriteDevice>(QStringLiteral(
        R"({"id":"1","fingerprint":"f","ip":"10.0.0.7","port":41286,"alias":"Den",)"
        R"("deviceType":"mac","deviceModel":null,"pairId":null,"allowPlayback":false,)"
        R"("allowVolume":false,"allowOpenUrl":false,"remoteAllowPlayback":false,)"
        R"("remoteAllowVolume":false,"remoteAllowOpenUrl":false})"));
    FavoriteDevice expected = FavoriteDevice::create("1", "f", "10.0.0.7", 41286, "Den",
        DeviceType::mac, std::nullopt, false, false, false, false, false, false);
    EXPECT_EQ(device, expected);
    EXPECT_FALSE(device.pairId);
    EXPECT_TRUE(device.allow.openFile && device.allow.fullScreen && device.remoteAllow.openFile
        && device.remoteAllow.fullScreen);
    EXPECT_FALSE(device.hideDevice);
    EXPECT_FALSE(device.editedAlias);
}

TEST(FavoriteDeviceJson, NoneIsWrittenAsNullAndReadBack)
{
    FavoriteDevice device = FavoriteDevice::create("1", "f", "10.0.0.7", 41286, "Den",
        DeviceType::windows, std::nullopt, true, true, true, true, true, true);
    const QString text = toJsonText(device);
    EXPECT_TRUE(text.contains(QStringLiteral(R"("deviceModel":null,"pairId":null,)")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("editedAlias":null})")));
    EXPECT_EQ(fromJsonText<FavoriteDevice>(text), device);
}

// The edge cases of the exchanged self-description and of a listed device.
struct LenientFieldCase
{
    const char* members;
    std::optional<int> port;
    std::optional<DeviceType> deviceType;
    bool allowPlayback;
};

class RegisterDtoFields : public testing::TestWithParam<LenientFieldCase>
{};

TEST_P(RegisterDtoFields, ReadPortTypeAndGrantsLeniently)
{
    const QByteArray json = QByteArray(R"({"alias":"a","fingerprint":"f","version":"Q10")")
        + GetParam().members + "}";
    const RegisterDto dto = fromJsonBytes<RegisterDto>(json);
    EXPECT_EQ(dto.port, GetParam().port) << json.constData();
    EXPECT_EQ(dto.deviceType, GetParam().deviceType) << json.constData();
    EXPECT_EQ(dto.allow.playback, GetParam().allowPlayback) << json.constData();
    if (GetParam().port && GetParam().deviceType) {
        const Device device = fromJsonBytes<Device>(
            QByteArray(R"({"ip":"10.0.0.7","alias":"a","fingerprint":"f","deviceModel":null)")
            + GetParam().members + "}");
        EXPECT_EQ(device.port, *GetParam().port);
        EXPECT_EQ(device.deviceType, *GetParam().deviceType);
        EXPECT_EQ(device.allow.playback, GetParam().allowPlayback);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RegisterDtoFields, testing::Values(
    LenientFieldCase{"", std::nullopt, std::nullopt, true},
    LenientFieldCase{R"(,"port":"41286","deviceType":"mac")", 41286, DeviceType::mac, true},
    LenientFieldCase{R"(,"port":41286,"deviceType":"toaster")", 41286, DeviceType::unknown, true},
    LenientFieldCase{R"(,"port":1,"deviceType":"Mac","allowPlayback":0)", 1, DeviceType::unknown,
        false},
    LenientFieldCase{R"(,"port":1,"deviceType":7,"allowPlayback":"true")", 1, DeviceType::unknown,
        true},
    LenientFieldCase{R"(,"port":1,"deviceType":"ios","allowPlayback":"yes")", 1, DeviceType::ios,
        false}),
    [](const auto& p) { return test::caseName(p.param.members); });

TEST(PairDtoJson, NestedFailureFailsTheWholeRecordAndSaysWhere)
{
    try {
        fromJsonBytes<PairDto>(R"({"info":{"alias":"a","fingerprint":"f"},"pairId":"p"})");
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), "Parameter version is missing.");
        EXPECT_EQ(e.record(), "PairDto");
        EXPECT_EQ(e.field(), "info.version");
    }
    EXPECT_THROW(fromJsonBytes<PairDto>(R"({"info":"x","pairId":"p"})"), DecodeError);
}

TEST(NearbyDevicesStateJson, SetDropsRepeatsAndMapElementsMustDecode)
{
    const auto state = fromJsonBytes<NearbyDevicesState>(
        R"({"runningIps":["10.0.0.2","10.0.0.2"],"devices":{},"scanningNow":0,"discoverable":1})");
    EXPECT_EQ(state.runningIps, (std::set<QString>{"10.0.0.2"}));
    try {
        fromJsonBytes<NearbyDevicesState>(R"({"runningIps":[],"devices":{"10.0.0.7":{"ip":"x"}},)"
                                          R"("scanningNow":true,"discoverable":true})");
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), "Parameter port is missing.");
        EXPECT_EQ(e.field(), "devices[10.0.0.7].port");
    }
}

TEST(NetworkStateEquality, OrderOfAddressesMatters)
{
    const NetworkState a{{"10.0.0.2", "192.168.1.4"}, true};
    const NetworkState b{{"192.168.1.4", "10.0.0.2"}, true};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (NetworkState{{"10.0.0.2", "192.168.1.4"}, true}));
    EXPECT_EQ(qHash(a, 0), qHash(NetworkState{{"10.0.0.2", "192.168.1.4"}, true}, 0));
    EXPECT_EQ(NetworkState{}, (NetworkState{{}, false}));
    EXPECT_EQ((QSet<NetworkState>{a, b, a}).size(), 2);
}

TEST(DeviceRecordText, ShowsFieldsInOrderWithNestedForms)
{
    EXPECT_EQ(toText(fromJsonBytes<NetworkState>(kNetwork)),
        "NetworkState(localIps: (192.168.1.4, 10.0.0.2), initialized: true)");
    EXPECT_EQ(toText(fromJsonBytes<NearbyDevicesState>(kNearby)),
        "NearbyDevicesState(runningIps: {10.0.0.2, 192.168.1.4}, devices: {10.0.0.7: "
        "Device(ip: 10.0.0.7, port: 41286, fingerprint: ab12, alias: Den, deviceModel: PC, "
        "deviceType: DeviceType.linux, allowPlayback: true, allowVolume: true, "
        "allowOpenUrl: true, allowOpenFile: true, allowFullScreen: true)}, scanningNow: true, "
        "discoverable: false)");
    EXPECT_EQ(toText(fromJsonBytes<PairDto>(kPair)),
        "PairDto(info: RegisterDto(alias: Den, deviceModel: null, deviceType: null, "
        "fingerprint: ab12, port: null, version: Q10, allowPlayback: true, allowVolume: true, "
        "allowOpenUrl: true, allowOpenFile: true, allowFullScreen: true), pairId: 77aa)");
    EXPECT_EQ(toText(NearbyDevicesState{}),
        "NearbyDevicesState(runningIps: {}, devices: {}, scanningNow: false, discoverable: true)");
}

} // namespace
} // namespace couchwave
