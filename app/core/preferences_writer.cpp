#include "core/preferences_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace couchwave {

namespace {

constexpr auto kFilePermissions = QFile::ReadOwner | QFile::WriteOwner;

QString systemError()
{
    return qt_error_string(errno);
}

// Makes the rename of the file durable: without it a power loss may bring the old file back.
QString syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    QString error;
    if (::fsync(fd) != 0)
        error = systemError();
    ::close(fd);
    return error;
}

// QSaveFile words a refused open its own way ("Existing file ... is not writable"); the
// system's reason (a read-only file system, a denied permission) says more.
QString openError(const QSaveFile& file, const QString& folder)
{
    for (const QString& path : {file.fileName(), folder}) {
        const QByteArray encoded = QFile::encodeName(path);
        if (::access(encoded.constData(), F_OK) == 0 && ::access(encoded.constData(), W_OK) != 0)
            return systemError();
    }
    return file.errorString();
}

QString ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return {};
    const QDir parent = QFileInfo(folder).absoluteDir();
    if (!QDir().mkpath(parent.absolutePath()))
        return QStringLiteral("cannot create the folder %1").arg(parent.absolutePath());
    // mkdir itself, so that the reason is the system's.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create the folder %1: %2").arg(folder, systemError());
    return {};
}

// Every byte, or the system's reason why not. QFile counts a short write (the disk filled up
// after the first bytes, a file size limit) as written with no error, so its text would be
// "Unknown error"; the write that fails after it has the reason.
QString writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return systemError();
        // A regular file takes nothing only when there is no room.
        if (result == 0)
            return qt_error_string(ENOSPC);
        written += result;
    }
    return {};
}

} // namespace

PreferencesWriter::PreferencesWriter(QString filePath)
    : m_filePath(std::move(filePath))
    , m_worker(std::make_unique<QObject>())
{
    qRegisterMetaType<PreferencesWriteResult>();
    m_thread.setObjectName(QStringLiteral("preferences writer"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

PreferencesWriter::~PreferencesWriter()
{
    // Queued behind the write in flight, so that write completes first.
    QMetaObject::invokeMethod(m_worker.get(), [thread = &m_thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
}

void PreferencesWriter::write(QByteArray bytes)
{
    QMetaObject::invokeMethod(
        m_worker.get(),
        [this, bytes = std::move(bytes)] {
            const PreferencesWriteResult result = writeFile(m_filePath, bytes);
            // Delivered on the loop; dropped if this object is gone by then.
            QMetaObject::invokeMethod(this, [this, result] { Q_EMIT written(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

PreferencesWriteResult PreferencesWriter::writeFile(const QString& filePath, const QByteArray& bytes)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QString error = ensureFolder(folder); !error.isEmpty())
        return {std::move(error)};

    QSaveFile file(filePath);
    // Unbuffered, and written past QFile: a buffered QSaveFile commits a truncated file and
    // reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {openError(file, folder)};
    // Set on the temporary file before it replaces the old one, so the secrets are never
    // readable by others, not even for a moment.
    if (!file.setPermissions(kFilePermissions))
        return {file.errorString()};
    if (QString error = writeAll(file.handle(), bytes); !error.isEmpty())
        return {std::move(error)};
    // QSaveFile syncs too but ignores a failure; a sync that fails must fail the write.
    if (::fsync(file.handle()) != 0) {
        const QString error = systemError();
        file.cancelWriting();
        return {error};
    }
    if (!file.commit())
        return {file.errorString()};
    return {syncFolder(folder), true};
}

} // namespace couchwave
