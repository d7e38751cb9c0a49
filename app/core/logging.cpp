/*
 * Sets up console logging around two pieces: a category filter that ties our own categories' debug
 * output to a verbose flag, and a message handler that prints each message as one line on standard
 * output. setLogLevel installs the filter and, on the first call only, keeps Qt's previous filter
 * so it still runs first. logRecordPrinter makes each message safe with loggedText, formats it
 * with formatLogRecord, and writes it under a mutex. loggedText escapes control and separator
 * characters and cuts long text on whole pieces, ending with an ellipsis.
 */
#include "core/logging.h"

#include <QDateTime>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace couchwave {

Q_LOGGING_CATEGORY(lcInit, "Init")

namespace {

// "[WARNING]" is 9 characters, the widest level; shorter ones such as "[INFO]" get 3 leading
// blanks.
constexpr qsizetype kLevelFieldWidth = 9;

// Read by categoryFilter on every run, including runs Qt triggers for categories created later.
std::atomic<bool> g_verbose{false};
// Only the first install records the filter that was there before. Any later install would return
// categoryFilter itself, which would then call itself.
QLoggingCategory::CategoryFilter g_qtFilter = nullptr;
bool g_filterInstalled = false;

void categoryFilter(QLoggingCategory* category)
{
    // Qt's filter first: it applies Qt's defaults and any QT_LOGGING_RULES.
    if (g_qtFilter)
        g_qtFilter(category);
    // Only the debug level is switched; info and above stay as Qt's filter left them.
    if (isOwnLogger(QLatin1StringView(category->categoryName())))
        category->setEnabled(QtDebugMsg, g_verbose.load());
}

// The escape of one control character or line separator.
QString escapeOf(char16_t c)
{
    switch (c) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default: break;
    }
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

bool needsEscape(QChar c)
{
    const QChar::Category category = c.category();
    // Tab, CR and LF are in Other_Control, which is why escapeOf gives them short forms.
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

} // namespace

QString loggedText(QStringView text, qsizetype maxLength)
{
    // Text that is short enough and has nothing to escape is returned as a plain copy.
    if (text.size() <= maxLength && std::none_of(text.begin(), text.end(), needsEscape))
        return text.toString();
    QString out;
    out.reserve(std::min(text.size(), maxLength) + 8);
    // The length of the whole pieces (an escape, a surrogate pair) that leave room for the
    // ellipsis, so that a cut never leaves half of one.
    qsizetype fits = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (needsEscape(c)) {
            out += escapeOf(c.unicode());
            i += 1;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text.sliced(i, 2);
            i += 2;
        } else {
            out += c;
            i += 1;
        }
        // Trace with maxLength 5 and "abcdefg": after "d", fits is 4. "e" brings the size to 5,
        // which neither updates fits nor cuts. "f" brings it to 6, so the text is cut to "abcd"
        // and the ellipsis added, for 5 characters in all.
        if (out.size() < maxLength)
            fits = out.size();
        if (out.size() > maxLength) {
            out.truncate(fits);
            out += QChar(0x2026);
            return out;
        }
    }
    return out;
}

bool isVerboseRequested(const QStringList& arguments)
{
    // Only exact whole arguments match: "-vv" or "--verbose=1" do not.
    return arguments.contains(QStringLiteral("-v")) || arguments.contains(QStringLiteral("--verbose"));
}

void setLogLevel(bool verbose)
{
    g_verbose = verbose;
    // Installing runs the filter over every existing category, and later ones as they
    // appear; installing again (with the level changed) re-runs it.
    const QLoggingCategory::CategoryFilter previous = QLoggingCategory::installFilter(categoryFilter);
    if (!g_filterInstalled) {
        // Recorded once, for the reason given at g_qtFilter.
        g_qtFilter = previous;
        g_filterInstalled = true;
    }
}

void installLogRecordPrinter()
{
    qInstallMessageHandler(logRecordPrinter);
}

bool isOwnLogger(QLatin1StringView category)
{
    // "default" is the category of plain qDebug calls.
    if (category == QLatin1StringView("default"))
        return true;
    if (category.isEmpty())
        return false;
    const char first = category.front().toLatin1();
    // An upper-case first letter and no dot: "Server" and "Init" pass, "qt.network.ssl" and
    // "server" do not.
    return first >= 'A' && first <= 'Z' && !category.contains(u'.');
}

QString logLevelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("FINE");
    case QtInfoMsg:
        return QStringLiteral("INFO");
    case QtWarningMsg:
        return QStringLiteral("WARNING");
    case QtCriticalMsg:
        return QStringLiteral("SEVERE");
    case QtFatalMsg:
        return QStringLiteral("SHOUT");
    }
    // Reached only for a value outside the listed message types.
    return QStringLiteral("INFO");
}

QString formatLogRecord(std::chrono::system_clock::time_point when, QtMsgType type,
    QStringView logger, QStringView message)
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    // Floor division, so times before 1970 keep a non-negative sub-millisecond part.
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const int subMillis = int(micros - millis * 1000);

    QString line = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // A non-zero subMillis is padded to three digits, so ".123" becomes ".123500". A zero value
    // adds nothing.
    if (subMillis != 0)
        line += QStringLiteral("%1").arg(subMillis, 3, 10, QLatin1Char('0'));
    line += u' ';
    line += (u'[' + logLevelName(type) + u']').rightJustified(kLevelFieldWidth, u' ');
    line += QStringLiteral(" [");
    line += logger;
    line += QStringLiteral("] ");
    line += message;
    return line;
}

void logRecordPrinter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A function-local static is initialized once, even when several threads log at the same
    // moment. The lock keeps one line's bytes from mixing with another's.
    static QMutex mutex;
    const QString line = formatLogRecord(std::chrono::system_clock::now(), type,
        QString::fromLatin1(context.category ? context.category : "default"), loggedText(message, kLogLineLength));
    const QByteArray bytes = line.toUtf8() + '\n';
    const QMutexLocker lock(&mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed on every line, so output is not held back in a buffer.
    std::fflush(stdout);
}

} // namespace couchwave
