/*
 * Sorts, filters and formats the file browser's list. mediaFileTypeOf sorts extensions into video,
 * audio or other. visibleFiles keeps one type (or all), builds each file's key once with
 * sortKeyOf, and stable-sorts on those keys; compareFiles uses the same keys, so both give the
 * same order. Sizes are written in 1024-based units. Dates go through ICU formatters built for a
 * language tag and kept per thread for the last tag asked for; when they cannot be built,
 * formatFileDate answers an empty string.
 */
#include "ui/file_browser_rules.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace couchwave {

// The lookup is exact and case-sensitive, so "MP4" counts as other unless the caller has already
// lowered the extension.
MediaFileType mediaFileTypeOf(const QString& ext)
{
    static const QSet<QString> video{QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"),
        QStringLiteral("mov"), QStringLiteral("webm"), QStringLiteral("m4v"), QStringLiteral("wmv"),
        QStringLiteral("flv"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("m2ts"),
        QStringLiteral("ts")};
    static const QSet<QString> audio{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("wav"),
        QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("ogg"), QStringLiteral("opus"),
        QStringLiteral("wma")};
    if (video.contains(ext))
        return MediaFileType::video;
    if (audio.contains(ext))
        return MediaFileType::audio;
    return MediaFileType::other;
}

namespace {

int sign(qint64 v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// What the order reads of a file: its field's key and its lower-cased name.
struct SortKey
{
    qint64 primary = 0;
    QString lowered;
};

SortKey sortKeyOf(const MediaFileDto& f, FileSortField field)
{
    qint64 primary = 0;
    switch (field) {
    case FileSortField::name: break;
    // A file with no size gets -1, so in ascending order it comes before every file of known size,
    // zero included; a missing date works the same way.
    case FileSortField::size: primary = f.sizeBytes.value_or(-1); break;
    // Type order is the enum's own order of video, audio and other.
    case FileSortField::type: primary = qint64(mediaFileTypeOf(f.ext)); break;
    case FileSortField::date: primary = f.modifiedMs.value_or(-1); break;
    }
    return {primary, f.name.toLower()};
}

int compareKeys(const SortKey& a, const SortKey& b, bool ascending)
{
    // Equal primary keys fall back to the lowered names compared by code unit, so files of one
    // size read alphabetically whatever their case.
    int result = sign(a.primary - b.primary);
    if (result == 0)
        result = sign(QString::compare(a.lowered, b.lowered, Qt::CaseSensitive));
    // Descending negates the whole result, so the name tie-break is reversed too.
    return ascending ? result : -result;
}

} // namespace

int compareFiles(const MediaFileDto& a, const MediaFileDto& b, FileSortField field, bool ascending)
{
    return compareKeys(sortKeyOf(a, field), sortKeyOf(b, field), ascending);
}

QList<MediaFileDto> visibleFiles(const QList<MediaFileDto>& files, std::optional<MediaFileType> type,
    FileSortField field, bool ascending)
{
    // Keys are made once per file, not once per comparison.
    std::vector<std::pair<SortKey, qsizetype>> keyed;
    keyed.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const MediaFileDto& file = files.at(i);
        // With no type given, every file is kept.
        if (!type || mediaFileTypeOf(file.ext) == *type)
            keyed.emplace_back(sortKeyOf(file, field), i);
    }
    // The stable sort keeps list order for files whose keys match fully, such as "Clip.mp4" and
    // "clip.mp4" sorted by name.
    std::stable_sort(keyed.begin(), keyed.end(),
        [ascending](const auto& x, const auto& y) { return compareKeys(x.first, y.first, ascending) < 0; });
    QList<MediaFileDto> shown;
    shown.reserve(qsizetype(keyed.size()));
    for (const auto& entry : keyed)
        shown.append(files.at(entry.second));
    return shown;
}

QString formatFileSize(qint64 bytes)
{
    // Anything below 1024, negatives included, is written as plain bytes.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Divides until below 1024, stopping at TB: 5242880 bytes gives 5120 KB, then 5.0 MB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // QString::number writes the C locale's digits and point.
    const QString number = value < 10 ? QString::number(value, 'f', 1) : QString::number(value, 'f', 0);
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

namespace {

// The date and time formats of one language. Building them is far dearer than using them,
// so the last language's are kept (one per thread: ICU formatters are not shared).
struct DateFormats
{
    QString tag;
    std::unique_ptr<icu::SimpleDateFormat> date;
    std::unique_ptr<icu::SimpleDateFormat> time;
};

std::unique_ptr<icu::SimpleDateFormat> formatFor(
    icu::DateTimePatternGenerator& generator, const icu::Locale& locale, const char16_t* skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator.getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return nullptr;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    return U_FAILURE(status) ? nullptr : std::move(formatter);
}

const DateFormats& dateFormatsFor(const QString& localeTag)
{
    thread_local DateFormats formats;
    // A hit needs a built date formatter, so a tag whose build failed is tried again on every
    // call.
    if (formats.date && formats.tag == localeTag)
        return formats;
    // Clearing first means a failure leaves empty formatters under the new tag, never the previous
    // language's.
    formats = DateFormats{localeTag, nullptr, nullptr};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeTag.toStdString(), status);
    if (U_FAILURE(status))
        return formats;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return formats;
    // The skeletons ask for year, month and day, and for hour in the language's own cycle with
    // minutes; the generator picks each language's pattern.
    formats.date = formatFor(*generator, locale, u"yMd");
    formats.time = formatFor(*generator, locale, u"jm");
    return formats;
}

QString formatWith(const icu::SimpleDateFormat* formatter, qint64 msSinceEpoch)
{
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(UDate(msSinceEpoch), out);
    // ICU strings hold UTF-16, so the buffer maps straight onto QChar.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace

QString formatFileDate(qint64 msSinceEpoch, const QString& localeTag)
{
    const DateFormats& formats = dateFormatsFor(localeTag);
    // With either formatter missing the answer is empty, never a date without its time.
    if (!formats.date || !formats.time)
        return {};
    return formatWith(formats.date.get(), msSinceEpoch) + QLatin1Char(' ') + formatWith(formats.time.get(), msSinceEpoch);
}

int fileGridColumns(double width)
{
    // A NaN or infinite width gets the minimum of two columns.
    if (!std::isfinite(width))
        return 2;
    // One column per 220 units, never fewer than two: width 700 gives floor(3.18) = 3, width 300
    // gives 1 and so 2.
    return std::max(2, int(std::floor(width / 220.0)));
}

} // namespace couchwave
