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
// that starts the executable, by its absolute path, with "-startup" (start-up then keeps the
// window hidden). Entries that earlier versions wrote under other names are ours too.
class AutostartEntry
{
public:
    AutostartEntry(QString appId, QString displayName, QString executable, QStringList formerAppIds = {});

    // The entry for this process: the AppImage when run from one, else the executable.
    static AutostartEntry forThisApplication();

    QString filePath() const;

    // Registered when our entry is there, not hidden, and starts this same executable.
    bool isEnabled() const;
    // Writes or removes the entry (and any under a former name); throws AutostartError when
    // that fails.
    void setEnabled(bool enable) const;
    // An active entry of ours that starts another executable (the program moved, or another
    // build of it ran) or carries a former name is rewritten for this executable, so that
    // launch at login keeps starting the program that was last used. True when it rewrote one.
    bool refresh() const;

    // The Exec value for a command line, quoted and escaped as desktop entries require.
    static QString execLine(const QString& program, const QStringList& arguments);
    // The command line of an Exec value; empty when it does not parse.
    static QStringList parseExecLine(const QString& value);

private:
    QString entryText() const;
    // The Exec value that starts this executable with "-startup".
    QString execValue() const;
    QString entryPath(const QString& appId) const;

    QString m_appId;
    QString m_displayName;
    QString m_executable;
    QStringList m_formerAppIds;
};

} // namespace couchwave
