/*
 * Pure helpers for the settings screen that turn prompt and dialog texts into values to store, and
 * stored values into row texts and accent colours. They cover file extensions, history size,
 * device name and the network form, and none of them holds state. Bounds come from the history's
 * depth limits and from isValidPort.
 */
#include "ui/settings/settings_rules.h"

#include "core/history_notifier.h"
#include "discovery/ip_range.h"

#include <QRegularExpression>

#include <algorithm>

namespace couchwave {

QStringList splitFileExtensions(const QString& text)
{
    // Static, so the pattern compiles once; empty pieces are kept, so ", mp4" gives "" and "mp4".
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    return text.split(separators);
}

std::optional<int> parseHistoryDepth(const QString& text)
{
    bool ok = false;
    // Trimmed, so " 20 " counts; "99999999999" still parses as a qlonglong and is clamped to
    // kMaxDepth instead of failing.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(std::clamp<qlonglong>(value, HistoryNotifier::kMinDepth, HistoryNotifier::kMaxDepth));
}

QString folderTitle(const QString& path)
{
    // A trailing slash leaves the last section empty: "/media/films/" keeps the whole path, while
    // "/media/films" gives "films".
    const QString last = path.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? path : last;
}

bool shouldApplyDeviceName(const QString& text, const QString& current, bool serverRunning)
{
    return !text.isEmpty() && (text != current || !serverRunning);
}

AccentKind accentKind(const std::optional<QColor>& primaryColor)
{
    if (!primaryColor)
        return AccentKind::dynamic;
    return primaryColor->rgba() == kDefaultAccentArgb ? AccentKind::standard : AccentKind::custom;
}

QColor effectiveAccent(const std::optional<QColor>& primaryColor, const std::optional<QColor>& dynamicPrimary)
{
    return primaryColor.value_or(dynamicPrimary.value_or(QColor::fromRgba(kDefaultAccentArgb)));
}

QString multicastGroupText(const SettingsState& settings)
{
    if (!settings.multicastPort)
        return settings.multicastGroup;
    return settings.multicastGroup + QLatin1Char(':') + QString::number(*settings.multicastPort);
}

namespace {

std::optional<int> parsePort(const QString& text)
{
    bool ok = false;
    // Base 10 only, so "0x50" fails; a number that isValidPort rejects also gives none.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || !isValidPort(value))
        return std::nullopt;
    return int(value);
}

} // namespace

NetworkFormValues parseNetworkForm(const QString& portText, const QString& groupText, const QString& rangeText)
{
    NetworkFormValues values;
    values.port = parsePort(portText.trimmed()).value_or(kDefaultPort);
    const QStringList pieces = groupText.trimmed().split(QLatin1Char(':'));
    values.group = pieces.first();
    if (pieces.size() >= 2)
        values.multicastPort = parsePort(pieces.at(1));
    values.range = rangeText.trimmed();
    values.rangeValid = values.range.isEmpty() || parseIpRange(values.range).has_value();
    return values;
}

} // namespace couchwave
