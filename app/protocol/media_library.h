#pragma once

#include "core/media_records.h"
#include "core/state_container.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

// A scan's answer has the shape of the listing route's answer.
using MediaScanResult = MediaFileListDto;

// Maps the ids handed out by scans back to their paths, so an open request needs no new
// scan. Only ids a scan of this process produced resolve.
class MediaIdTable
{
public:
    // Beyond this many entries the table starts afresh rather than grow without end.
    static constexpr qsizetype kMaxEntries = 19999;

    void insert(const QString& id, const QString& path);
    std::optional<QString> path(const QString& id) const;
    qsizetype size() const { return m_paths.size(); }

private:
    QHash<QString, QString> m_paths;
};

// The one table of the process, which the routes and this device's own media share.
std::unique_ptr<MediaIdTable> createMediaIdTable(StateContainer& container);
inline constexpr Provider<MediaIdTable> mediaIdTableProvider{"mediaIdTableProvider", &createMediaIdTable};

// The bounds of one scan. elapsedUs, when set, replaces the scan's own stopwatch (tests);
// it is called on the worker thread.
struct MediaScanLimits
{
    qsizetype maxFiles = 2000;
    qint64 maxElapsedUs = 5'000'000;
    std::function<qint64()> elapsedUs;
};

// The extension after the name's last dot (a leading dot does not count), lower case,
// without the dot; empty when there is none.
QString lowerExtension(const QString& path);
// Case-blind order of file names, by character code.
bool compareMediaFileNames(const QString& a, const QString& b);
// Lower-case hex SHA-1 of the path's UTF-8 bytes.
QString mediaFileId(const QString& path);

// Lists the files with one of `extensions` under `folders`, in that order, depth first,
// never following a symbolic link, sorted by name. The walk runs on a worker thread; the
// ids are entered into `table` on the calling thread.
QCoro::Task<MediaScanResult> scanMediaFiles(QSet<QString> extensions, QStringList folders,
    MediaScanLimits limits, MediaIdTable& table);

// The real path of the file a scan gave `id`, if it is still a regular file with one of
// `extensions` lying, after all links on both sides are resolved, in one of `folders`.
std::optional<QString> resolveMediaFile(const QSet<QString>& extensions, const QString& id,
    const QStringList& folders, const MediaIdTable& table);

} // namespace couchwave
