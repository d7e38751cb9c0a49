#include "ui/media/file_browser_rules.h"

#include "ui/controls/date_time_formatter.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace couchwave {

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

// Compared, not subtracted: sizes and times come from the other device and may lie at
// either end of the range, where a difference overflows.
int compareNumbers(qint64 a, qint64 b)
{
    return a < b ? -1 : a > b ? 1 : 0;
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
    case FileSortField::size: primary = f.sizeBytes.value_or(-1); break;
    case FileSortField::type: primary = qint64(mediaFileTypeOf(f.ext)); break;
    case FileSortField::date: primary = f.modifiedMs.value_or(-1); break;
    }
    return {primary, f.name.toLower()};
}

int compareKeys(const SortKey& a, const SortKey& b, bool ascending)
{
    int result = compareNumbers(a.primary, b.primary);
    if (result == 0)
        result = compareNumbers(QString::compare(a.lowered, b.lowered, Qt::CaseSensitive), 0);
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
        if (!type || mediaFileTypeOf(file.ext) == *type)
            keyed.emplace_back(sortKeyOf(file, field), i);
    }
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
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // QString::number writes the C locale's digits and point.
    const QString number = value < 10 ? QString::number(value, 'f', 1) : QString::number(value, 'f', 0);
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString formatFileDate(qint64 msSinceEpoch, const QString& localeTag)
{
    // The formatter keeps each language's formats, which are far dearer to build than to
    // use (one per thread: ICU formatters are not shared).
    thread_local const IcuDateTimeFormatter formatter;
    return formatDateAndTime(QDateTime::fromMSecsSinceEpoch(msSinceEpoch), formatter, localeTag);
}

int fileGridColumns(double width)
{
    if (!std::isfinite(width))
        return 2;
    return std::max(2, int(std::floor(width / 220.0)));
}

} // namespace couchwave
