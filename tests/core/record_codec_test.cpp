#include "core/enums.h"
#include "core/json_writer.h"
#include "core/record.h"
#include "support/case_name.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// QSet finds a record's hash by argument-dependent lookup, which looks in this namespace only.
using couchwave::qHash;

// One field of every scalar kind, each with a default, to show the conversions alone.
struct Sample
{
    QString text = QStringLiteral("-");
    qint64 integer = -1;
    int small = -1;
    double real = -1;
    bool flag = false;
    QDateTime time;
    MediaHistoryResult result = MediaHistoryResult::performed;
    DeviceType type = DeviceType::mac;

    static constexpr std::string_view kRecordName = "Sample";
    static constexpr auto fields()
    {
        return std::tuple{
            withDefault("text", &Sample::text),
            withDefault("integer", &Sample::integer),
            withDefault("small", &Sample::small),
            withDefault("real", &Sample::real),
            withDefault("flag", &Sample::flag),
            withDefault("time", &Sample::time),
            withDefault("result", &Sample::result),
            withDefault("type", &Sample::type),
        };
    }
    bool operator==(const Sample&) const = default;
};

Sample decode(const char* json)
{
    return fromJsonBytes<Sample>(QByteArray(json));
}

Sample with(auto change)
{
    Sample s;
    change(s);
    return s;
}

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

struct ConversionCase
{
    const char* json;
    Sample expected;
};

class LenientConversion : public testing::TestWithParam<ConversionCase>
{};

TEST_P(LenientConversion, ReadsTheValueAsTheFieldsKind)
{
    EXPECT_EQ(decode(GetParam().json), GetParam().expected) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(Records, LenientConversion, testing::Values(
    ConversionCase{R"({"text": 5})", with([](Sample& s) { s.text = "5"; })},
    ConversionCase{R"({"text": 1.5})", with([](Sample& s) { s.text = "1.5"; })},
    ConversionCase{R"({"text": true})", with([](Sample& s) { s.text = "true"; })},
    ConversionCase{R"({"integer": "41286"})", with([](Sample& s) { s.integer = 41286; })},
    ConversionCase{R"({"integer": 7.9})", with([](Sample& s) { s.integer = 7; })},
    ConversionCase{R"({"integer": -7.9})", with([](Sample& s) { s.integer = -7; })},
    ConversionCase{R"({"integer": "12.5"})", with([](Sample& s) { s.integer = 12; })},
    ConversionCase{R"({"integer": 9007199254740993})",
        with([](Sample& s) { s.integer = 9007199254740993; })},
    ConversionCase{R"({"real": 3})", with([](Sample& s) { s.real = 3.0; })},
    ConversionCase{R"({"real": "0.25"})", with([](Sample& s) { s.real = 0.25; })},
    ConversionCase{R"({"flag": 2})", with([](Sample& s) { s.flag = true; })},
    ConversionCase{R"({"flag": 0})", with([](Sample& s) { s.flag = false; })},
    ConversionCase{R"({"flag": "true"})", with([](Sample& s) { s.flag = true; })},
    ConversionCase{R"({"flag": "True"})", with([](Sample& s) { s.flag = false; })},
    ConversionCase{R"({"flag": "yes"})", with([](Sample& s) { s.flag = false; })},
    ConversionCase{R"({"time": 1700000000123})", with([](Sample& s) { s.time = utc(1700000000123); })},
    ConversionCase{R"({"time": "2023-11-14T22:13:20.123Z"})",
        with([](Sample& s) { s.time = utc(1700000000123); })},
    ConversionCase{R"({"time": "2023-11-15T00:13:20.123+02:00"})",
        with([](Sample& s) { s.time = utc(1700000000123); })},
    // Absent, null and unknown members leave the defaults.
    ConversionCase{R"({"text": null, "flag": null, "other": 1})", Sample{}}),
    [](const auto& p) { return test::caseName(p.param.json); });

class UnconvertibleValue : public testing::TestWithParam<const char*>
{};

TEST_P(UnconvertibleValue, FailsNamingTheField)
{
    try {
        decode(GetParam());
        FAIL() << "decoded " << GetParam();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.record(), "Sample");
        EXPECT_TRUE(QByteArray(GetParam()).contains(("\"" + e.field() + "\"").toUtf8()))
            << GetParam() << " named " << e.field().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Records, UnconvertibleValue, testing::Values(
    R"({"integer": "abc"})", R"({"integer": true})", R"({"integer": [1]})",
    R"({"integer": 1e300})", R"({"small": 3000000000})", R"({"real": "x"})",
    R"({"real": false})", R"({"flag": [true]})", R"({"flag": {}})",
    R"({"time": "yesterday"})", R"({"time": true})"),
    test::TextCaseName());

struct EnumCase
{
    const char* name;
    const char* json;
    std::optional<DeviceType> lenient;
};

class EnumDecoding : public testing::TestWithParam<EnumCase>
{};

// DeviceType reads every unmatched value as unknown; a strict enum fails with the text
// routes answer with.
TEST_P(EnumDecoding, DeviceTypeFallsBackAndStrictEnumsFail)
{
    const QJsonValue value = QJsonDocument::fromJson(
        QByteArray("[") + GetParam().json + "]").array().at(0);
    EXPECT_EQ(Codec<DeviceType>::decode(value), GetParam().lenient.value_or(DeviceType::unknown));
    try {
        Codec<MediaHistoryResult>::decode(value);
        FAIL();
    } catch (const DecodeError& e) {
        const QString shown = value.isString() ? value.toString() : QString(GetParam().json);
        EXPECT_EQ(e.message(), "No enum value matches '" + shown
                + "', did you use the correct mode or case-style or forgot to specify a "
                  "default value?");
    }
}

INSTANTIATE_TEST_SUITE_P(Records, EnumDecoding, testing::Values(
    EnumCase{"Capitalised", R"("Mac")", std::nullopt}, EnumCase{"Empty", R"("")", std::nullopt},
    EnumCase{"LeadingSpace", R"(" mac")", std::nullopt}, EnumCase{"Number", "2", std::nullopt},
    EnumCase{"mac", R"("mac")", DeviceType::mac}, EnumCase{"thisDevice", R"("thisDevice")", DeviceType::thisDevice},
    EnumCase{"linux", R"("linux")", DeviceType::linux}),
    test::NamedCase());

TEST(EnumDecoding, StrictEnumReadsExactNames)
{
    EXPECT_EQ(decode(R"({"result": "failed"})").result, MediaHistoryResult::failed);
    EXPECT_THROW(decode(R"({"result": "Failed"})"), DecodeError);
}

TEST(RecordText, RejectsTextThatIsNotAJsonObject)
{
    for (const char* text : {"", "not json", "[1]", "3", "{\"text\": "}) {
        EXPECT_THROW(decode(text), DecodeError) << text;
    }
}

TEST(RecordJson, WritesEveryFieldInDeclaredOrderAndReadsItBack)
{
    Sample s;
    s.text = "a \"q\"\n\\ \x01 é";
    s.integer = 9007199254740993;
    s.real = 1;
    s.time = utc(1700000000123);
    s.type = DeviceType::linux;
    const QByteArray json = toJsonBytes(s);
    EXPECT_EQ(json,
        R"({"text":"a \"q\"\n\\ \u0001 é","integer":9007199254740993,"small":-1,"real":1.0,)"
        R"("flag":false,"time":"2023-11-14T22:13:20.123Z","result":"performed","type":"linux"})");
    EXPECT_EQ(fromJsonBytes<Sample>(json), s);
    EXPECT_EQ(toText(s),
        "Sample(text: a \"q\"\n\\ \x01 é, integer: 9007199254740993, small: -1, real: 1.0, "
        "flag: false, time: 2023-11-14 22:13:20.123Z, result: MediaHistoryResult.performed, "
        "type: DeviceType.linux)");
}

// Strings leave escaped as Qt's own JSON writer escapes them, whichever kind of view holds
// them; plain ASCII takes a path of its own, so each case comes with and without it.
TEST(JsonWriterText, EscapesEveryViewKindAsQtDoes)
{
    for (const QString& text : {QStringLiteral("deviceId"), QStringLiteral("a \"q\" \\ /"),
                                QStringLiteral("tab\tline\nret\r\b\f\x01\x1f\x7f end"), QStringLiteral("Café"),
                                QStringLiteral("リビング 🎬"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray expected =
            QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(JsonWriter().string(text).bytes(), expected);
        EXPECT_EQ(JsonWriter().string(QUtf8StringView(utf8)).bytes(), expected);
        if (const QByteArray latin1 = text.toLatin1(); QString::fromLatin1(latin1) == text) {
            EXPECT_EQ(JsonWriter().string(QLatin1StringView(latin1)).bytes(), expected);
        }
    }
    // Malformed UTF-8 leaves as replacement characters, so the output stays valid UTF-8.
    EXPECT_EQ(JsonWriter().string(QUtf8StringView("a\xff\"")).bytes(), "\"a\xef\xbf\xbd\\\"\"");
    EXPECT_EQ(JsonWriter().beginObject().key(u"n").integer(-9007199254740993).endObject().bytes(),
              R"({"n":-9007199254740993})");
}

TEST(RecordHash, FollowsEquality)
{
    Sample a;
    Sample b = a;
    EXPECT_EQ(qHash(a, 0), qHash(b, 0));
    b.flag = true;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a, 0), qHash(b, 0));
}

// A field type with only a text form and a hash, as in-memory state may hold: records that
// never travel as JSON need nothing more.
struct Rgb
{
    int value = 0;
    bool operator==(const Rgb&) const = default;
};

struct Palette
{
    std::optional<Rgb> accent;
    QList<Rgb> swatches;

    static constexpr std::string_view kRecordName = "Palette";
    static constexpr auto fields()
    {
        return std::tuple{
            required("accent", &Palette::accent),
            required("swatches", &Palette::swatches),
        };
    }
    bool operator==(const Palette&) const = default;
};

} // namespace

template<>
struct Codec<Rgb>
{
    static QString text(const Rgb& c) { return QStringLiteral("#%1").arg(c.value, 6, 16, QChar(u'0')); }
    static size_t hash(const Rgb& c, size_t seed) { return ::qHash(c.value, seed); }
};

namespace {

TEST(RecordText, CustomFieldTypesNeedNoJson)
{
    const Palette palette{std::nullopt, {Rgb{0x1565c0}, Rgb{0xff}}};
    EXPECT_EQ(toText(palette), "Palette(accent: null, swatches: (#1565c0, #0000ff))");
    const QSet<Palette> set{palette, palette, Palette{Rgb{1}, {}}};
    EXPECT_EQ(set.size(), 2);
}

} // namespace
} // namespace couchwave
