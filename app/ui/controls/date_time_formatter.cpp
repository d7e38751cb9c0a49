/*
 * Formats moments through ICU. For each pair of language tag and skeleton, it asks ICU's pattern
 * generator for that language's best pattern and opens a date format in the formatter's time zone.
 * The opened format, or the failure to open one, is cached under that pair. Whenever ICU cannot
 * open a format or fails to format, Qt's short locale format is used instead. formatDateAndTime
 * formats the date and the time separately and joins them.
 */
#include "ui/controls/date_time_formatter.h"

#include <QLoggingCategory>
#include <QTimeZone>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <array>

Q_LOGGING_CATEGORY(lcDateTimeFormatter, "DateTimeFormatter")

namespace couchwave {

namespace {

// Fixed UTF-16 buffers: a longer pattern or result makes ICU report an overflow status, which
// leads to the Qt fallback.
constexpr int kPatternCapacity = 128;
constexpr int kResultCapacity = 256;

// Reads the QString's UTF-16 storage in place, so the pointer is valid only while that string
// lives; lengths are always passed explicitly.
const UChar* utf16(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

} // namespace

// Owns one ICU date format and closes it on destruction. A null format marks a pair that failed,
// so the failure is cached and not retried.
struct IcuDateTimeFormatter::Cached
{
    UDateFormat* format = nullptr;
    ~Cached()
    {
        if (format)
            udat_close(format);
    }
};

// An empty id means the system's zone, read once here, so later changes of the system zone do not
// reach this formatter.
IcuDateTimeFormatter::IcuDateTimeFormatter(QByteArray timeZoneId)
    : m_timeZoneId(timeZoneId.isEmpty() ? QTimeZone::systemTimeZoneId() : std::move(timeZoneId))
{
}

IcuDateTimeFormatter::~IcuDateTimeFormatter() = default;

QString IcuDateTimeFormatter::format(const QDateTime& time, const QString& skeleton, const QString& localeTag) const
{
    // The key "de|yMd", for example, keeps each language's skeletons apart.
    const QString key = localeTag + QLatin1Char('|') + skeleton;
    // operator[] inserts an empty pointer the first time a key is seen; the mutable hash lets the
    // const format method fill it.
    std::shared_ptr<Cached>& cached = m_formats[key];
    if (!cached) {
        cached = std::make_shared<Cached>();
        // ICU reads locale ids with underscores: "zh-Hans" is "zh_Hans".
        const QByteArray locale = QString(localeTag).replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        UDateTimePatternGenerator* generator = udatpg_open(locale.constData(), &status);
        std::array<UChar, kPatternCapacity> pattern{};
        int32_t patternLength = 0;
        if (U_SUCCESS(status)) {
            patternLength = udatpg_getBestPattern(
                generator, utf16(skeleton), int32_t(skeleton.size()), pattern.data(), kPatternCapacity, &status);
            // The generator is needed only to find the pattern and is closed at once.
            udatpg_close(generator);
        }
        const QString zone = QString::fromLatin1(m_timeZoneId);
        if (U_SUCCESS(status))
            cached->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), utf16(zone), int32_t(zone.size()),
                pattern.data(), patternLength, &status);
        // If opening failed after a format was allocated, that format is closed so that the cache
        // holds only the null marker.
        if (U_FAILURE(status)) {
            qCWarning(lcDateTimeFormatter).noquote()
                << "No date format for" << skeleton << "in" << localeTag << ":" << u_errorName(status);
            if (cached->format)
                udat_close(cached->format);
            cached->format = nullptr;
        }
    }
    if (!cached->format)
        return QLocale(localeTag).toString(time.toLocalTime(), QLocale::ShortFormat);
    std::array<UChar, kResultCapacity> result{};
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes milliseconds since the epoch as a double; no field position is requested.
    const int32_t length =
        udat_format(cached->format, UDate(time.toMSecsSinceEpoch()), result.data(), kResultCapacity, nullptr, &status);
    if (U_FAILURE(status))
        return QLocale(localeTag).toString(time.toLocalTime(), QLocale::ShortFormat);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(result.data()), qMin(length, kResultCapacity));
}

QString formatDateAndTime(const QDateTime& time, const DateTimeFormatter& formatter, const QString& localeTag, bool seconds)
{
    // Two cached lookups: "yMd" for the date, and "jm" or "jms" for the time, where "j" takes the
    // language's preferred 12- or 24-hour clock.
    return formatter.format(time, QStringLiteral("yMd"), localeTag) + QLatin1Char(' ')
        + formatter.format(time, seconds ? QStringLiteral("jms") : QStringLiteral("jm"), localeTag);
}

} // namespace couchwave
