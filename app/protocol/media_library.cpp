/*
 * Walks the configured media folders on a worker thread, then enters an id for each found file
 * into the shared MediaIdTable and sorts the list by name. The id is the SHA-1 of the path, so a
 * rescan gives a file the same id again. resolveMediaFile maps an id back through the table and
 * accepts the path only if its real location still lies inside a configured folder and has an
 * allowed extension. A file must therefore have been listed by a scan of this process before it
 * can be opened.
 */
#include "protocol/media_library.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace couchwave {

namespace {

// The path stays beside the answer's record so the table can be filled after the walk, on the
// calling thread.
struct FoundFile
{
    QString path;
    MediaFileDto dto;
};

struct WalkResult
{
    QList<FoundFile> files;
    // Set when the file count or the time limit ended the walk early.
    bool truncated = false;
};

// The file-system half of a scan: pure, so it can run on a worker thread.
WalkResult walkFolders(const QSet<QString>& extensions, const QStringList& folders, const MediaScanLimits& limits)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Measures in microseconds; the clock in limits replaces the stopwatch when it is set.
    const auto elapsedUs = [&] { return limits.elapsedUs ? limits.elapsedUs() : stopwatch.nsecsElapsed() / 1000; };

    WalkResult walk;
    QSet<QString> seen;
    // Checked before each folder, each directory and each entry. With maxFiles 2000, the check
    // after the 2000th file ends the walk as truncated if anything is left to look at.
    const auto limitReached = [&] {
        return walk.files.size() >= limits.maxFiles || elapsedUs() > limits.maxElapsedUs;
    };

    for (const QString& configured : folders) {
        if (limitReached()) {
            walk.truncated = true;
            return walk;
        }
        const QString folder = QDir::cleanPath(configured);
        if (!QFileInfo(folder).isDir())
            continue;
        // The label is the folder's last component; for a root such as "/" that is empty, so the
        // whole path is used.
        QString label = QFileInfo(folder).fileName();
        if (label.isEmpty())
            label = folder;

        // Directories are taken from the end, so the walk goes depth first without recursion.
        QStringList stack{folder};
        while (!stack.isEmpty()) {
            if (limitReached()) {
                walk.truncated = true;
                return walk;
            }
            const QDir dir(stack.takeLast());
            // Unsorted: the system's own order. A folder that cannot be read lists nothing.
            const QFileInfoList entries = dir.entryInfoList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
            for (const QFileInfo& entry : entries) {
                if (limitReached()) {
                    walk.truncated = true;
                    return walk;
                }
                // Checked first: QFileInfo answers isDir and isFile for a link's target.
                if (entry.isSymLink())
                    continue;
                if (entry.isDir()) {
                    stack.append(entry.filePath());
                    continue;
                }
                if (!entry.isFile())
                    continue;
                const QString ext = lowerExtension(entry.fileName());
                if (!extensions.contains(ext))
                    continue;
                const QString path = entry.filePath();
                // A folder listed twice, or one nested in another, reaches the same path again; it
                // is kept once, with the label of the folder that found it first.
                if (seen.contains(path))
                    continue;
                seen.insert(path);

                MediaFileDto dto;
                dto.id = mediaFileId(path);
                dto.name = entry.fileName();
                dto.ext = ext;
                dto.folderLabel = label;
                // Read again for size and time; a file gone since the listing is still listed,
                // with the record's default size and time.
                const QFileInfo fresh(path);
                if (fresh.exists()) {
                    dto.sizeBytes = fresh.size();
                    dto.modifiedMs = fresh.lastModified().toMSecsSinceEpoch();
                }
                walk.files.append({path, std::move(dto)});
            }
        }
    }
    return walk;
}

} // namespace

std::unique_ptr<MediaIdTable> createMediaIdTable(StateContainer&)
{
    return std::make_unique<MediaIdTable>();
}

void MediaIdTable::insert(const QString& id, const QString& path)
{
    // The test is > kMaxEntries, so at 20000 entries the table is emptied before the insert and
    // then holds only the new id; ids handed out earlier stop resolving until a scan lists them
    // again.
    if (m_paths.size() > kMaxEntries)
        m_paths.clear();
    m_paths.insert(id, path);
}

std::optional<QString> MediaIdTable::path(const QString& id) const
{
    const auto it = m_paths.constFind(id);
    if (it == m_paths.cend())
        return std::nullopt;
    return *it;
}

QString lowerExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // -1 means no dot and 0 a leading one: ".hidden" gives "", "Clip.MP4" gives "mp4", and "name."
    // gives "" from the empty remainder.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool compareMediaFileNames(const QString& a, const QString& b)
{
    // Both names are lowered, then compared by UTF-16 code unit, so "b" sorts after "A" but before
    // "C".
    return a.toLower() < b.toLower();
}

QString mediaFileId(const QString& path)
{
    // Forty hex characters; the same path always gives the same id, so a rescan re-enters an id a
    // peer may already hold.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QCoro::Task<MediaScanResult> scanMediaFiles(QSet<QString> extensions, QStringList folders, MediaScanLimits limits,
    MediaIdTable& table)
{
    // Built apart from the co_await: GCC 12 destroys the temporaries of a co_await
    // expression that holds a capturing lambda twice.
    QFuture<WalkResult> future = QtConcurrent::run(walkFolders, extensions, folders, limits);
    // QtConcurrent::run copies its arguments, so the worker holds its own set, lists and limits;
    // only the table is touched, after the await.
    WalkResult walk = co_await future;

    MediaScanResult result;
    result.truncated = walk.truncated;
    result.files.reserve(walk.files.size());
    for (FoundFile& found : walk.files) {
        // Inserted one by one, so a large listing can trigger the table's reset midway and drop
        // ids entered earlier in this same scan.
        table.insert(found.dto.id, found.path);
        result.files.append(std::move(found.dto));
    }
    // Stable, so files whose names differ only in case keep the walk's order.
    std::stable_sort(result.files.begin(), result.files.end(),
        [](const MediaFileDto& a, const MediaFileDto& b) { return compareMediaFileNames(a.name, b.name); });
    co_return result;
}

std::optional<QString> resolveMediaFile(const QSet<QString>& extensions, const QString& id,
    const QStringList& folders, const MediaIdTable& table)
{
    const std::optional<QString> path = table.path(id);
    // An unknown id, or a path that is no longer a regular file, resolves to nothing.
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    // Links are resolved first, so the extension and folder tests apply to the real target; a link
    // named .mp4 pointing elsewhere is judged by the target's name.
    const QString real = QFileInfo(*path).canonicalFilePath();
    if (real.isEmpty() || !extensions.contains(lowerExtension(real)))
        return std::nullopt;
    const QStringList realParts = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (!info.isDir())
            continue;
        const QString realFolder = info.canonicalFilePath();
        if (realFolder.isEmpty())
            continue;
        // By whole path components, so "/media/films2" is not inside "/media/films".
        const QStringList folderParts = realFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // For "/media/films/a.mkv" the parts are media, films, a.mkv, and the folder's media,
        // films match as a prefix; a folder "/" has no parts and so contains every file.
        if (folderParts.size() <= realParts.size()
            && std::equal(folderParts.cbegin(), folderParts.cend(), realParts.cbegin()))
            return real;
    }
    return std::nullopt;
}

} // namespace couchwave
