#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace couchwave {

// The outcome of one write of the preferences file. `replaced` tells whether the new file
// took the old one's place, which can hold even when a later step (the folder's sync) failed.
struct PreferencesWriteResult
{
    QString error;
    bool replaced = false;

    bool ok() const { return error.isEmpty(); }
};

// Writes the preferences file on a thread of its own, the one place where the store leaves
// the event loop: the loop hands over bytes and gets the result back as a signal, so it
// never waits for the disk. One write at a time; the store never queues a second.
class PreferencesWriter final : public QObject
{
    Q_OBJECT
public:
    explicit PreferencesWriter(QString filePath);
    // Lets the write in flight finish, then stops the thread.
    ~PreferencesWriter() override;

    // Starts a write of the whole file; written() reports it on this object's thread.
    void write(QByteArray bytes);

    // One durable replacement of the file, on the calling thread: the folder created 0700 if
    // missing, a temporary file written 0600 beside it and synced, renamed over the file, and
    // the folder synced so the rename survives a power loss. Errors carry the system's text.
    static PreferencesWriteResult writeFile(const QString& filePath, const QByteArray& bytes);

Q_SIGNALS:
    void written(couchwave::PreferencesWriteResult result);

private:
    QString m_filePath;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker;
};

} // namespace couchwave
