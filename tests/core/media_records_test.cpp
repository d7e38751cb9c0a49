/*
 * Tests how media records are read and written. MediaState is read leniently from JSON or a
 * variant map, falling back field by field. MediaFileListDto and MediaHistoryEntry are read
 * strictly, reporting a DecodeError with its message, record and field path. toText lays records
 * out as text. A FakeClock supplies the time that a state takes when it has no usable timestamp.
 */
#include "core/media_records.h"
#include "support/case_name.h"
#include "support/fake_clock.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

struct MediaStateCase
{
    const char* name;
    const char* json;
    MediaPlaybackState playbackState;
    std::optional<bool> systemMuted;
    std::optional<double> systemVolume;
    // None: the clock's time.
    std::optional<qint64> ts;
};

class MediaStateReading : public testing::TestWithParam<MediaStateCase>
{};

// Each field is read on its own: a missing, null or wrongly typed value falls back to unknown,
// empty or the clock's time instead of failing the whole state.
TEST_P(MediaStateReading, UsesWhatItCanAndFallsBackOnTheRest)
{
    const test::FakeClock clock;
    const MediaState state =
        MediaState::fromJson(QJsonDocument::fromJson(GetParam().json).object(), clock);
    EXPECT_EQ(state.playbackState, GetParam().playbackState) << GetParam().json;
    EXPECT_EQ(state.systemMuted, GetParam().systemMuted) << GetParam().json;
    EXPECT_EQ(state.systemVolume, GetParam().systemVolume) << GetParam().json;
    // An empty expected ts means the fake clock's current time in milliseconds since the epoch.
    EXPECT_EQ(state.ts, GetParam().ts.value_or(clock.now().toMSecsSinceEpoch())) << GetParam().json;
}

// State names are case-sensitive, so Playing reads as unknown. A number is not taken as a boolean,
// though an integer volume reads as 1.0. A fractional ts falls back to the clock, and extra keys
// such as title are ignored.
INSTANTIATE_TEST_SUITE_P(Records, MediaStateReading, testing::Values(
    MediaStateCase{"CapitalisedState", R"({"playbackState":"Playing"})", MediaPlaybackState::unknown, {}, {}, {}},
    MediaStateCase{"NumberForMuted", R"({"playbackState":"paused","systemMuted":1,"systemVolume":1,"ts":5})",
        MediaPlaybackState::paused, {}, 1.0, 5},
    MediaStateCase{"Everything", R"({"playbackState":"playing","systemMuted":true,"systemVolume":0.35,)"
                   R"("ts":1700000000123,"title":"Song"})",
        MediaPlaybackState::playing, true, 0.35, 1700000000123},
    MediaStateCase{"WrongKinds", R"({"playbackState":2,"systemMuted":"true","systemVolume":"0.5","ts":"5"})",
        MediaPlaybackState::unknown, {}, {}, {}},
    MediaStateCase{"NullsAndAFractionalTime",
        R"({"playbackState":null,"systemMuted":null,"systemVolume":null,"ts":5.5})",
        MediaPlaybackState::unknown, {}, {}, {}},
    MediaStateCase{"Empty", R"({})", MediaPlaybackState::unknown, {}, {}, {}}),
    test::NamedCase());

TEST(MediaStateReading, FailsOnlyOnANonObject)
{
    const test::FakeClock clock;
    for (const QJsonValue& value : {QJsonValue(), QJsonValue(3), QJsonValue("x"),
             QJsonValue(QJsonArray{1})}) {
        try {
            MediaState::fromJson(value, clock);
            ADD_FAILURE();
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.message(), "Media state must be a JSON object");
        }
    }
    // fromVariant rejects a value that is not a map in the same way.
    EXPECT_THROW(MediaState::fromVariant(QVariant(QStringList{"a"}), clock), DecodeError);
}

TEST(MediaStateReading, ReadsTheHostsAnswerMap)
{
    const test::FakeClock clock;
    // Reads the same fields from a QVariantMap; the extra artist key is ignored.
    const MediaState state = MediaState::fromVariant(QVariantMap{{"playbackState", "stopped"},
        {"systemMuted", false}, {"systemVolume", 0.5}, {"ts", qint64(42)}, {"artist", "x"}}, clock);
    EXPECT_EQ(state.playbackState, MediaPlaybackState::stopped);
    EXPECT_EQ(state.systemMuted, false);
    EXPECT_EQ(state.systemVolume, 0.5);
    EXPECT_EQ(state.ts, 42);
}

TEST(MediaStateJson, LeavesUnknownValuesOutInsteadOfNull)
{
    const test::FakeClock clock;
    MediaState state;
    state.playbackState = MediaPlaybackState::playing;
    state.ts = 5;
    // Absent optionals are left out instead of being written as null.
    EXPECT_EQ(toJsonBytes(state), R"({"playbackState":"playing","ts":5})");
    state.systemMuted = false;
    state.systemVolume = 1;
    // An integral volume is still written as a double, 1.0.
    EXPECT_EQ(toJsonBytes(state),
        R"({"playbackState":"playing","systemMuted":false,"systemVolume":1.0,"ts":5})");
    // Reading the written JSON back gives the same values.
    const MediaState back = MediaState::fromJson(toJson(state), clock);
    EXPECT_EQ(back.systemMuted, false);
    EXPECT_EQ(back.systemVolume, 1.0);
    EXPECT_EQ(back.ts, 5);
}

TEST(MediaFileListDtoJson, MissingTruncatedReadsFalse)
{
    const auto list = fromJsonBytes<MediaFileListDto>(
        R"({"files":[{"id":"9f3b","name":"a.mp3","ext":"mp3"}]})");
    // A missing truncated key reads as false, and absent optional file fields stay empty.
    EXPECT_FALSE(list.truncated);
    ASSERT_EQ(list.files.size(), 1);
    EXPECT_EQ(list.files[0], (MediaFileDto{"9f3b", "a.mp3", "mp3", {}, {}, {}}));
    try {
        fromJsonBytes<MediaFileListDto>(R"({"files":[{"id":"1","name":"a","ext":"mp3"},{"id":"2"}]})");
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), "Parameter name is missing.");
        // The field path names the array index of the element that lacks its name, here the
        // second.
        EXPECT_EQ(e.field(), "files[1].name");
    }
}

// A stored history entry with only id, command, direction, result and timestamp; count and the
// device fields are absent.
constexpr const char* kStoredEntry =
    R"({"id":"0f9e","command":"fullScreen","direction":"incoming","result":"performed",)"
    R"("timestamp":"2023-11-14T22:13:20.123Z"})";

TEST(MediaHistoryEntryJson, StoredTextWithoutCountReadsOne)
{
    const auto entry = fromJsonText<MediaHistoryEntry>(QString::fromUtf8(kStoredEntry));
    EXPECT_EQ(entry.command, MediaAction::fullScreen);
    EXPECT_EQ(entry.count, 1);
    // The Z-suffixed text reads as UTC and keeps its milliseconds.
    EXPECT_EQ(entry.timestamp, QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    EXPECT_FALSE(entry.deviceType);
    // Writing the entry and reading it back gives an equal entry.
    EXPECT_EQ(fromJsonText<MediaHistoryEntry>(toJsonText(entry)), entry);
}

// Unknown names in the strict enums of command bodies and history entries fail with the
// text routes answer with; the peer's kind still reads as unknown.
TEST(MediaHistoryEntryJson, UnknownEnumNames)
{
    const QString expected = QStringLiteral(
        "No enum value matches 'play-pause', did you use the correct mode or case-style or "
        "forgot to specify a default value?");
    QByteArray entry(kStoredEntry);
    try {
        // Copied first because QByteArray::replace edits in place and entry is used again below.
        fromJsonBytes<MediaHistoryEntry>(QByteArray(entry).replace("fullScreen", "play-pause"));
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), expected);
        EXPECT_EQ(e.field(), "command");
    }
    try {
        fromJsonBytes<MediaActionDto>(R"({"pairId":"p","action":"play-pause","ts":1})");
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), expected);
        // record() names the type being decoded, alongside the field.
        EXPECT_EQ(e.record(), "MediaActionDto");
        EXPECT_EQ(e.field(), "action");
    }
    // Dropping the closing brace lets the next lines append one more field.
    entry.chop(1);
    // playbackState is strict and case-sensitive in history entries, while deviceType falls back
    // to unknown instead.
    EXPECT_THROW(fromJsonBytes<MediaHistoryEntry>(entry + R"(,"playbackState":"Paused"})"),
        DecodeError);
    EXPECT_EQ(fromJsonBytes<MediaHistoryEntry>(entry + R"(,"deviceType":"fridge"})").deviceType,
        DeviceType::unknown);
}

TEST(MediaRecordText, ShowsFieldsInOrder)
{
    MediaHistoryEntry entry;
    entry.id = "0f9e";
    entry.command = MediaAction::mute;
    entry.direction = MediaHistoryDirection::outgoing;
    entry.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    entry.deviceType = DeviceType::mac;
    entry.playbackState = MediaHistoryPlaybackState::playing;
    // Every field prints in declaration order, enums as Type.value and absent values as null;
    // result and count show their defaults, performed and 1.
    EXPECT_EQ(toText(entry),
        "MediaHistoryEntry(id: 0f9e, command: MediaAction.mute, "
        "direction: MediaHistoryDirection.outgoing, result: MediaHistoryResult.performed, "
        "timestamp: 2023-11-14 22:13:20.123Z, fingerprint: null, alias: null, "
        "deviceType: DeviceType.mac, ip: null, statusCode: null, reason: null, url: null, "
        "fileId: null, playbackState: MediaHistoryPlaybackState.playing, systemMuted: null, "
        "count: 1)");
    // A nested list prints its items inside parentheses.
    EXPECT_EQ(toText(MediaFileListDto{{MediaFileDto{"1", "a", "mp3", 5, {}, {}}}, false}),
        "MediaFileListDto(files: (MediaFileDto(id: 1, name: a, ext: mp3, sizeBytes: 5, "
        "folderLabel: null, modifiedMs: null)), truncated: false)");
}

} // namespace
} // namespace couchwave
