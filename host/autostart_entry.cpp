#include "autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace couchwave {

namespace {

const QString kStartupArgument = QStringLiteral("-startup");
// GLib takes the first word of Exec as the program and looks for it as written, before "%%"
// becomes "%": a path with a percent sign is started through env, which GLib finds.
const QString kLauncher = QStringLiteral("env");

// Characters that make an argument need quotes, and those escaped inside the quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

QString quoteArgument(const QString& argument, bool alwaysQuote)
{
    QString quoted;
    bool needsQuotes = alwaysQuote || argument.isEmpty();
    for (const QChar c : argument) {
        if (kReserved.contains(c))
            needsQuotes = true;
        if (kEscapedInQuotes.contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%'); // a literal percent, not a field code
    }
    if (!needsQuotes)
        return QString(argument).replace(QStringLiteral("%"), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Escapes of a desktop entry's string values, applied after the Exec quoting.
QString escapeValue(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString unescapeValue(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': text += QLatin1Char(' '); break;
        case 'n': text += QLatin1Char('\n'); break;
        case 't': text += QLatin1Char('\t'); break;
        case 'r': text += QLatin1Char('\r'); break;
        case '\\': text += QLatin1Char('\\'); break;
        default: text += c; text += next; // left for the quoting rules
        }
    }
    return text;
}

// The "key=value" pairs of the [Desktop Entry] group.
QHash<QString, QString> desktopEntryKeys(const QString& text)
{
    QHash<QString, QString> keys;
    bool inGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// The key/value pairs of an entry's file; empty when there is none.
QHash<QString, QString> readEntryKeys(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return desktopEntryKeys(QString::fromUtf8(file.readAll()));
}

// An entry the desktop would start at login (the user may have switched it off there).
bool isActive(const QHash<QString, QString>& keys)
{
    return keys.contains(QStringLiteral("Exec"))
        && keys.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

} // namespace

AutostartEntry::AutostartEntry(QString appId, QString displayName, QString executable, QStringList formerAppIds)
    : m_appId(std::move(appId))
    , m_displayName(std::move(displayName))
    , m_executable(std::move(executable))
    , m_formerAppIds(std::move(formerAppIds))
{
}

AutostartEntry AutostartEntry::forThisApplication()
{
    // An AppImage mounts itself somewhere new at every start; the image file is what lasts.
    QString executable = qEnvironmentVariable("APPIMAGE");
    if (executable.isEmpty())
        executable = QCoreApplication::applicationFilePath();
    // Versions before the reverse-DNS id named the entry after the executable.
    return AutostartEntry(QStringLiteral(COUCHWAVE_APP_ID), QStringLiteral("Couchwave"),
                          QFileInfo(executable).absoluteFilePath(), {QStringLiteral("couchwave")});
}

QString AutostartEntry::entryPath(const QString& appId) const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/") + appId + QStringLiteral(".desktop");
}

QString AutostartEntry::filePath() const
{
    return entryPath(m_appId);
}

QString AutostartEntry::execLine(const QString& program, const QStringList& arguments)
{
    // The program is always quoted, so no path can read as a field code or a second word.
    QStringList quoted{quoteArgument(program, true)};
    for (const QString& argument : arguments)
        quoted << quoteArgument(argument, false);
    return escapeValue(quoted.join(QLatin1Char(' ')));
}

QStringList AutostartEntry::parseExecLine(const QString& value)
{
    const QString text = unescapeValue(value);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < text.size()
                && kEscapedInQuotes.contains(text.at(i + 1))) {
                current += text.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == c) {
                current += text.at(++i);
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = inArgument = true;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == c) {
            current += text.at(++i);
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return {};
    if (inArgument)
        arguments << current;
    return arguments;
}

QString AutostartEntry::entryText() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Icon=%2\n"
                          "TryExec=%3\n"
                          "Exec=%4\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapeValue(m_displayName), escapeValue(m_appId), escapeValue(m_executable), execValue());
}

QString AutostartEntry::execValue() const
{
    const QString command = execLine(m_executable, {kStartupArgument});
    return m_executable.contains(QLatin1Char('%')) ? kLauncher + QLatin1Char(' ') + command : command;
}

bool AutostartEntry::isEnabled() const
{
    const QHash<QString, QString> keys = readEntryKeys(filePath());
    if (!isActive(keys))
        return false;
    // An entry for a moved or replaced executable would start another program: not ours now.
    QStringList command = parseExecLine(keys.value(QStringLiteral("Exec")));
    if (command.size() > 1 && command.first() == kLauncher)
        command.removeFirst();
    return !command.isEmpty() && command.first() == m_executable
        && unescapeValue(keys.value(QStringLiteral("TryExec"))) == m_executable;
}

bool AutostartEntry::refresh() const
{
    bool stale = false;
    for (const QString& appId : m_formerAppIds)
        stale = stale || isActive(readEntryKeys(entryPath(appId)));
    if (!stale) {
        const QHash<QString, QString> keys = readEntryKeys(filePath());
        stale = isActive(keys) && !isEnabled();
    }
    if (stale)
        setEnabled(true);
    return stale;
}

void AutostartEntry::setEnabled(bool enable) const
{
    const auto remove = [](const QString& path) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw AutostartError("could not remove " + path.toStdString());
    };
    const QString path = filePath();
    if (!enable) {
        remove(path);
        for (const QString& appId : m_formerAppIds)
            remove(entryPath(appId));
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw AutostartError("could not create " + QFileInfo(path).absolutePath().toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AutostartError("could not write " + path.toStdString() + ": "
                             + file.errorString().toStdString());
    file.write(entryText().toUtf8());
    if (!file.commit())
        throw AutostartError("could not write " + path.toStdString() + ": "
                             + file.errorString().toStdString());
    // Only once the new entry stands: a former one would start the program a second time.
    for (const QString& appId : m_formerAppIds)
        remove(entryPath(appId));
}

} // namespace couchwave
