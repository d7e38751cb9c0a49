/*
 * Pins down the file browser's pure rules: mapping an extension to a media type, filtering and
 * sorting a listing, rendering sizes and dates as text, and choosing a grid's column count from a
 * width. The file helper builds a MediaFileDto whose extension is the text after the last dot,
 * case kept, and whose id is the name. Sorts and filters therefore see only the size and time each
 * case sets. Cases are tables traced one by one, so a failing row names itself.
 */
#include "ui/media/file_browser_rules.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace couchwave {
namespace {

// Size and modified time stay empty unless given; the sort cases below rely on an empty size or
// time ordering before zero.
MediaFileDto file(const char* name, std::optional<qint64> size = std::nullopt, std::optional<qint64> modified = std::nullopt)
{
    MediaFileDto f;
    f.name = QString::fromUtf8(name);
    f.ext = f.name.section(QLatin1Char('.'), -1);
    f.id = f.name;
    f.sizeBytes = size;
    f.modifiedMs = modified;
    return f;
}

QStringList names(const QList<MediaFileDto>& files)
{
    QStringList out;
    for (const MediaFileDto& f : files)
        out.append(f.name);
    return out;
}

TEST(FileBrowserRules, TypesComeFromTheExtensionExactly)
{
    EXPECT_EQ(mediaFileTypeOf(QStringLiteral("mp4")), MediaFileType::video);
    EXPECT_EQ(mediaFileTypeOf(QStringLiteral("ts")), MediaFileType::video);
    EXPECT_EQ(mediaFileTypeOf(QStringLiteral("opus")), MediaFileType::audio);
    // Matching is exact: an upper-case extension or a leading space falls to other, not video.
    EXPECT_EQ(mediaFileTypeOf(QStringLiteral("MP4")), MediaFileType::other);
    EXPECT_EQ(mediaFileTypeOf(QStringLiteral(" mp4")), MediaFileType::other);
    EXPECT_EQ(mediaFileTypeOf(QStringLiteral("txt")), MediaFileType::other);
}

TEST(FileBrowserRules, SortingByEachFieldBreaksTiesByLowerCasedNamesAndDescendingReversesBoth)
{
    // Sizes are none, 0, 0, 10 and 10, and times are none, 1, 5, 5 and none, so every field has
    // ties for the name rule to break.
    const QList<MediaFileDto> files{file("b.mp3", 0, 5), file("C.mkv", 10, 1), file("a.MP4"), file("d.mkv", 0, 5),
        file("_.flac", 10)};
    struct Case
    {
        FileSortField field;
        bool ascending;
        QStringList expected;
    };
    const std::vector<Case> cases{
        // "_" (0x5f) sorts after "C" but before "c" once lower-cased.
        {FileSortField::name, true, {"_.flac", "a.MP4", "b.mp3", "C.mkv", "d.mkv"}},
        {FileSortField::name, false, {"d.mkv", "C.mkv", "b.mp3", "a.MP4", "_.flac"}},
        // No size counts as -1: before empty files.
        {FileSortField::size, true, {"a.MP4", "b.mp3", "d.mkv", "_.flac", "C.mkv"}},
        {FileSortField::size, false, {"C.mkv", "_.flac", "d.mkv", "b.mp3", "a.MP4"}},
        {FileSortField::type, true, {"C.mkv", "d.mkv", "_.flac", "b.mp3", "a.MP4"}},
        {FileSortField::date, true, {"_.flac", "a.MP4", "C.mkv", "b.mp3", "d.mkv"}},
        {FileSortField::date, false, {"d.mkv", "b.mp3", "C.mkv", "a.MP4", "_.flac"}},
    };
    for (const Case& c : cases) {
        // The field times two plus the direction bit tells the cases apart in a failure message.
        SCOPED_TRACE(int(c.field) * 2 + int(c.ascending));
        EXPECT_EQ(names(visibleFiles(files, std::nullopt, c.field, c.ascending)), c.expected);
    }
    // The audio filter keeps flac and mp3; a.MP4 lands in other because its capital extension is
    // not a video.
    EXPECT_EQ(names(visibleFiles(files, MediaFileType::audio, FileSortField::name, true)),
        (QStringList{"_.flac", "b.mp3"}));
    EXPECT_EQ(names(visibleFiles(files, MediaFileType::other, FileSortField::name, true)), QStringList{"a.MP4"});
    // Names that differ only in case compare equal under a name sort.
    EXPECT_EQ(compareFiles(file("A.mkv"), file("a.mkv"), FileSortField::name, true), 0);
}

// Sizes and times come from the other device: the ends of the range still sort in order.
TEST(FileBrowserRules, SizesAndTimesAtTheEndsOfTheRangeSortInOrder)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    const QList<MediaFileDto> files{file("high.mkv", highest, highest), file("low.mkv", lowest, lowest),
        file("zero.mkv", 0, 0)};
    for (const FileSortField field : {FileSortField::size, FileSortField::date}) {
        SCOPED_TRACE(int(field));
        EXPECT_EQ(names(visibleFiles(files, std::nullopt, field, true)),
            (QStringList{"low.mkv", "zero.mkv", "high.mkv"}));
        // at(1) is low and at(0) is high: the sign must follow value order even though highest
        // minus lowest does not fit in a qint64.
        EXPECT_LT(compareFiles(files.at(1), files.at(0), field, true), 0);
        EXPECT_GT(compareFiles(files.at(0), files.at(1), field, true), 0);
    }
}

TEST(FileBrowserRules, SizesUseOneDecimalBelowTenAndStopAtTerabytes)
{
    // Below 1024 bytes the count is plain; 1536 / 1024 = 1.5 gives "1.5 KB", and from 10 units on
    // the decimal goes. 1,048,575 bytes is just under 1024 KB, so it shows "1024 KB" rather than
    // moving up to MB. TB is the last unit, so 5000 TB stays in TB.
    const std::vector<std::pair<qint64, const char*>> cases{
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10'240, "10 KB"},
        {1'048'575, "1024 KB"},
        {1'048'576, "1.0 MB"},
        {qint64(1.5 * 1024 * 1024 * 1024), "1.5 GB"},
        {qint64(5000) * 1024 * 1024 * 1024 * 1024, "5000 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(formatFileSize(bytes), QString::fromLatin1(text));
    }
}

TEST(FileBrowserRules, DatesFollowTheLanguage)
{
    // The time is built in the system zone, so the expected text holds only if the formatter shows
    // local time.
    const qint64 ms = QDateTime(QDate(2026, 12, 14), QTime(15, 5), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
    // English output puts a narrow no-break space, U+202F, before PM.
    EXPECT_EQ(formatFileDate(ms, QStringLiteral("en")), QStringLiteral("12/14/2026 3:05\u202fPM"));
    EXPECT_EQ(formatFileDate(ms, QStringLiteral("de")), QStringLiteral("14.12.2026 15:05"));
}

TEST(FileBrowserRules, TheGridHasAColumnPer220PixelsAndAtLeastTwo)
{
    // Columns are the width divided by 220, rounded down, with at least two: 439 gives 1 and is
    // raised to 2, 879 gives 3, 880 gives 4.
    EXPECT_EQ(fileGridColumns(439), 2);
    EXPECT_EQ(fileGridColumns(100), 2);
    EXPECT_EQ(fileGridColumns(660), 3);
    EXPECT_EQ(fileGridColumns(879), 3);
    EXPECT_EQ(fileGridColumns(880), 4);
}

} // namespace
} // namespace couchwave
