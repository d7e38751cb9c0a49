#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace couchwave {

class AutostartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Launch at login as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<appId>.desktop,
// that starts the executable with "-startup" (start-up then keeps the window hidden).
class AutostartEntry
{
public:
    AutostartEntry(QString appId, QString displayName, QString executable);

    // The entry for this process: the AppImage when run from one, else the executable.
    static AutostartEntry forThisApplication();

    QString filePath() const;

    // Registered when our entry is there, not hidden, and starts this same executable.
    bool isEnabled() const;
    // Writes or removes the entry; throws AutostartError when that fails.
    void setEnabled(bool enable) const;

    // The Exec value for a command line, quoted and escaped as desktop entries require.
    static QString execLine(const QString& program, const QStringList& arguments);
    // The command line of an Exec value; empty when it does not parse.
    static QStringList parseExecLine(const QString& value);

private:
    QString entryText() const;

    QString m_appId;
    QString m_displayName;
    QString m_executable;
};

} // namespace couchwave
