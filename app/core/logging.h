#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <chrono>

namespace couchwave {

// The logger of the start-up sequence.
Q_DECLARE_LOGGING_CATEGORY(lcInit)

// Each component logs through its own category named after its logger ("Server",
// "NearbyDevices"): qCDebug for ALL and FINE detail lines, qCInfo for INFO, qCWarning
// for WARNING. Our loggers' names are upper camel case; Qt's own ("qt.network.ssl") are
// left at Qt's defaults whatever the level.

// "-v" or "--verbose", as whole arguments.
bool isVerboseRequested(const QStringList& arguments);

// Verbose: our loggers print everything, their detail lines included; otherwise INFO and
// above. May be called again to change the level.
void setLogLevel(bool verbose);

// Routes every message of the process through logRecordPrinter.
void installLogRecordPrinter();

// A category of ours, whose detail lines follow the log level (plain qDebug's "default"
// counts as ours).
bool isOwnLogger(QLatin1StringView category);

// The level name a line prints: FINE, INFO, WARNING, SEVERE (critical), SHOUT (fatal).
QString logLevelName(QtMsgType type);

// One console line: local "yyyy-MM-dd HH:mm:ss.zzz" (three more digits when the
// microseconds are not zero), a blank, the bracketed level right-aligned in 9
// characters, " [", the logger, "] " and the message.
QString formatLogRecord(std::chrono::system_clock::time_point when, QtMsgType type,
    QStringView logger, QStringView message);

// How long a text from another device (a name, a model, an address or URL as sent) may be
// in a log line, and how long a whole line may be.
inline constexpr qsizetype kLoggedTextLength = 160;
inline constexpr qsizetype kLogLineLength = 2048;

// `text` made fit for a log line: control characters and line separators escaped ("\n",
// "\x1b", "\u2028") and, past `maxLength` characters, cut with an ellipsis, so that no peer
// can forge or flood a line. Applying it again changes nothing. Both the log and the network
// log pass every line through it; peer texts are passed on their own as well, so that the
// rest of their line survives.
QString loggedText(QStringView text, qsizetype maxLength = kLoggedTextLength);

// The message handler: prints formatLogRecord of the message (as loggedText makes it a
// line), now, to standard output.
void logRecordPrinter(QtMsgType type, const QMessageLogContext& context, const QString& message);

} // namespace couchwave
