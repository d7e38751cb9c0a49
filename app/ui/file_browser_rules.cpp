#include "ui/file_browser_rules.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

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

int sign(qint64 v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

int compareFiles(const MediaFileDto& a, const MediaFileDto& b, FileSortField field, bool ascending)
{
    int result = 0;
    switch (field) {
    case FileSortField::name: break;
    case FileSortField::size: result = sign(a.sizeBytes.value_or(-1) - b.sizeBytes.value_or(-1)); break;
    case FileSortField::type: result = sign(int(mediaFileTypeOf(a.ext)) - int(mediaFileTypeOf(b.ext))); break;
    case FileSortField::date: result = sign(a.modifiedMs.value_or(-1) - b.modifiedMs.value_or(-1)); break;
    }
    if (result == 0)
        result = sign(QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive));
    return ascending ? result : -result;
}

QList<MediaFileDto> visibleFiles(const QList<MediaFileDto>& files, std::optional<MediaFileType> type,
    FileSortField field, bool ascending)
{
    QList<MediaFileDto> shown;
    shown.reserve(files.size());
    for (const MediaFileDto& file : files) {
        if (!type || mediaFileTypeOf(file.ext) == *type)
            shown.append(file);
    }
    std::stable_sort(shown.begin(), shown.end(), [&](const MediaFileDto& x, const MediaFileDto& y) {
        return compareFiles(x, y, field, ascending) < 0;
    });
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
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeTag.toStdString(), status);
    if (U_FAILURE(status))
        return {};
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const auto format = [&](const char16_t* skeleton) -> QString {
        UErrorCode s = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), s);
        if (U_FAILURE(s))
            return {};
        icu::SimpleDateFormat formatter(pattern, locale, s);
        if (U_FAILURE(s))
            return {};
        icu::UnicodeString out;
        formatter.format(UDate(msSinceEpoch), out);
        return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    };
    return format(u"yMd") + QLatin1Char(' ') + format(u"jm");
}

int fileGridColumns(double width)
{
    if (!std::isfinite(width))
        return 2;
    return std::max(2, int(std::floor(width / 220.0)));
}

} // namespace couchwave
