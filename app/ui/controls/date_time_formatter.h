#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

namespace couchwave {

// Formats a moment in local time by a date-time skeleton ("yMd", "jm", "jms") for a
// language tag: each language orders and punctuates the fields its own way.
class DateTimeFormatter
{
public:
    virtual ~DateTimeFormatter() = default;
    virtual QString format(const QDateTime& time, const QString& skeleton, const QString& localeTag) const = 0;
};

// ICU's best pattern for the skeleton in the language, in the given time zone (the
// system's by default). Formatters are kept per language and skeleton.
class IcuDateTimeFormatter final : public DateTimeFormatter
{
public:
    explicit IcuDateTimeFormatter(QByteArray timeZoneId = {});
    ~IcuDateTimeFormatter() override;

    QString format(const QDateTime& time, const QString& skeleton, const QString& localeTag) const override;

private:
    struct Cached;
    QByteArray m_timeZoneId;
    mutable QHash<QString, std::shared_ptr<Cached>> m_formats;
};

// The date ("yMd"), a blank and the time ("jm", or "jms" with `seconds`) of a moment in the
// language: what every list of the app shows for a time.
QString formatDateAndTime(
    const QDateTime& time, const DateTimeFormatter& formatter, const QString& localeTag, bool seconds = false);

} // namespace couchwave
