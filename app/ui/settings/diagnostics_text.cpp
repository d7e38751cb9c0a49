/*
 * Renders the diagnostics values as plain text. mapText prints variant maps and recurses into
 * nested values through valueText. logTime and logText give the bracketed log lines, and the
 * remaining helpers flatten the settings, the command line and the info rows into the text that is
 * shown and copied.
 */
#include "ui/settings/diagnostics_text.h"

#include "core/record.h"

#include <QLocale>

namespace couchwave {
namespace {

// Tests the types in a fixed order: maps nest, then floating numbers, lists, bools and null or
// invalid values; anything else uses QVariant's own string form.
QString valueText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return mapText(value.toMap());
    if (value.metaType() == QMetaType::fromType<double>() || value.metaType() == QMetaType::fromType<float>()) {
        // Uses 15 significant digits. An integral value such as 1512 becomes "1512.0", while
        // exponent forms and nan or inf are left as they are.
        QString text = QString::number(value.toDouble(), 'g', 15);
        if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
            text += QStringLiteral(".0");
        return text;
    }
    if (value.metaType() == QMetaType::fromType<QStringList>() || value.metaType() == QMetaType::fromType<QVariantList>())
        return u'[' + value.toStringList().join(QStringLiteral(", ")) + u']';
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // An invalid variant or a null one prints as null.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    return value.toString();
}

} // namespace

QString mapText(const QVariantMap& map)
{
    QStringList entries;
    // QVariantMap iterates in sorted key order, so the entries come out alphabetically, whatever
    // order they were inserted in.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << it.key() + QStringLiteral(": ") + valueText(it.value());
    return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

QString logTime(const QDateTime& timestamp)
{
    // The formatter's own default language, not the interface's: the digits stay ASCII.
    return QLocale::c().toString(timestamp.toLocalTime().time(), QStringLiteral("HH:mm:ss"));
}

QString logText(const QList<LogEntry>& entries)
{
    QStringList lines;
    for (const LogEntry& entry : entries)
        lines << u'[' + logTime(entry.timestamp) + QStringLiteral("] ") + entry.log;
    return lines.join(u'\n');
}

QString settingsDump(const SettingsState& settings)
{
    const QString text = toText(settings);
    // Takes everything after the first parenthesis and drops the final character: for a text such
    // as Name(a: 1, b: 2) the result is {a: 1, b: 2}.
    const qsizetype open = text.indexOf(u'(');
    return u'{' + text.mid(open + 1, text.size() - open - 2) + u'}';
}

QString commandLineText(const QString& executable, const QStringList& arguments)
{
    // With no arguments the result has no trailing blank.
    return arguments.isEmpty() ? executable : executable + u' ' + arguments.join(u' ');
}

QString infoText(const QList<InfoRow>& rows)
{
    QStringList parts;
    for (const InfoRow& row : rows)
        parts << row.label + u'\n' + row.value;
    return parts.join(QStringLiteral("\n\n"));
}

QString restartSentence(const QString& resetWarning)
{
    // section with -1 returns the text after the last blank line; a warning with no blank line
    // comes back whole, trimmed.
    return resetWarning.section(QStringLiteral("\n\n"), -1).trimmed();
}

} // namespace couchwave
