#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace couchwave::test {

// Points XDG_CONFIG_HOME at a fresh temporary folder for the life of the object, so the
// preferences store opens a file of the test's own (and restores the old value after).
class TempConfigHome
{
public:
    TempConfigHome()
        : m_hadOld(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }

    ~TempConfigHome()
    {
        if (m_hadOld)
            qputenv("XDG_CONFIG_HOME", m_old);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    QString path() const { return m_dir.path(); }

    // A program started with this environment keeps every file of its own here: this is
    // its configuration folder and its home.
    void giveHomeTo(QProcessEnvironment& env) const
    {
        env.insert(QStringLiteral("HOME"), path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), path() + QStringLiteral("/.local/state"));
    }
    QString preferencesFolder() const { return m_dir.path() + QStringLiteral("/couchwave"); }
    QString preferencesPath() const { return preferencesFolder() + QStringLiteral("/preferences.json"); }

    // Writes the preferences file as given, as an earlier run (or a damaged disk) left it.
    void writePreferences(const QByteArray& bytes) const
    {
        QDir().mkpath(preferencesFolder());
        QFile file(preferencesPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    QByteArray readPreferences() const
    {
        QFile file(preferencesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Makes every later write of an opened store fail for real: the preferences folder is
    // moved aside and a plain file takes its name, so no file can be created there (this
    // holds for root too, unlike a read-only folder). unblockPreferences() undoes it.
    void blockPreferences() const
    {
        QDir().rename(preferencesFolder(), preferencesFolder() + QStringLiteral(".aside"));
        QFile blocker(preferencesFolder());
        if (blocker.open(QIODevice::WriteOnly))
            blocker.write("blocked");
    }

    void unblockPreferences() const
    {
        QFile::remove(preferencesFolder());
        QDir().rename(preferencesFolder() + QStringLiteral(".aside"), preferencesFolder());
    }

private:
    QTemporaryDir m_dir;
    bool m_hadOld;
    QByteArray m_old;
};

} // namespace couchwave::test
