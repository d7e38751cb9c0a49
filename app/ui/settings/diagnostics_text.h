#pragma once

#include "core/device_records.h"
#include "core/settings_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace couchwave {

// The text forms of the diagnostics page, which are also what "Copy" puts on the clipboard.

// "{key: value, ...}", nested maps in the same form, fractional numbers with at least one
// decimal (1512.0).
QString mapText(const QVariantMap& map);
// A log line's time, 24-hour "14:05:09" in local time.
QString logTime(const QDateTime& timestamp);
// "[14:05:09] " and the line's text, one per entry, joined with "\n".
QString logText(const QList<LogEntry>& entries);
// The settings in their record text form between braces:
// "{deviceName: ..., port: 41286, ..., gridView: false}". Colours read Color(0xffRRGGBB),
// enums Type.value.
QString settingsDump(const SettingsState& settings);
// The command line as started: the executable, then the arguments after a blank.
QString commandLineText(const QString& executable, const QStringList& arguments);

// One row of the information tab.
struct InfoRow
{
    QString label;
    QString value;
};
// Each row as its label, "\n" and its value, with a blank line between rows.
QString infoText(const QList<InfoRow>& rows);

// The last paragraph of the reset warning: the sentence that asks for a restart, which
// every language's table ends the warning with.
QString restartSentence(const QString& resetWarning);

} // namespace couchwave
