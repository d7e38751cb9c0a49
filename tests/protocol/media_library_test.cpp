/*
 * Tests the media scanner and its id lookup. scanMediaFiles walks the configured folders for files
 * whose extension, lower-cased, is in an allowed set. resolveMediaFile turns an id from a scan
 * back into a canonical path. Each test builds its tree under a fresh temporary directory. Every
 * scan and resolve in a test shares one MediaIdTable, so ids a scan records are the ones a later
 * resolve can look up, along with entries a test inserts directly. The cases cover order and
 * detail fields, nested and missing folders, links, the file and time bounds, paths leaving the
 * folders, and the table's own size bound.
 */
#include "protocol/media_library.h"

#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace couchwave {
namespace {

using test::runTask;

// Allowed extensions, given in lower case; Movie.MKV below still matches, so the file side is
// lower-cased before the check.
const QSet<QString> kVideo{QStringLiteral("mkv"), QStringLiteral("mp4")};

class MediaLibrary : public testing::Test
{
protected:
    // Joins the root and the relative part with '/' as text, without normalising it.
    QString path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }
    // Creates the missing parent folders first, then writes the bytes, one "x" by default. The
    // QFile closes when this returns, so the content is on disk before any scan. A failed open is
    // recorded through EXPECT, but the path is still returned.
    QString touch(const QString& relative, const QByteArray& bytes = "x") const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }
    // ASSERT_TRUE in a void helper ends only the helper when it fails; the calling test goes on.
    void link(const QString& target, const QString& relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }
    // Runs the scan coroutine to completion and feeds the fixture's table. Default-constructed
    // limits are those DefaultBoundIsTwoThousandFiles pins down.
    MediaScanResult scan(const QStringList& folders, MediaScanLimits limits = {})
    {
        return runTask(scanMediaFiles(kVideo, folders, std::move(limits), table));
    }
    // Keeps the result's order, so comparing these lists checks the sort as well as the
    // membership.
    static QStringList names(const MediaScanResult& result)
    {
        QStringList out;
        for (const MediaFileDto& f : result.files)
            out.append(f.name);
        return out;
    }

    // Removed with everything under it when the fixture is destroyed.
    QTemporaryDir root;
    // Lives for the whole test, so ids from one scan stay resolvable in the next step.
    MediaIdTable table;
};

// notes.txt fails the extension check. ".mkv" has no extension at all, as ExtensionRules shows for
// ".hidden". The missing folder is skipped without error, and the file under deep/er is found
// through two levels.
TEST_F(MediaLibrary, ListsMatchingFilesSortedWithTheirDetails)
{
    const QString movie = touch(QStringLiteral("films/Movie.MKV"), "12345");
    touch(QStringLiteral("films/clip.mp4"));
    touch(QStringLiteral("films/notes.txt"));
    touch(QStringLiteral("films/.mkv"));
    touch(QStringLiteral("films/deep/er/bonus.mp4"));
    const MediaScanResult result = scan({path(QStringLiteral("films")), path(QStringLiteral("missing"))});
    EXPECT_FALSE(result.truncated);
    // The names are ordered without regard to case: b, c, M. A case-sensitive order would put
    // "Movie.MKV" first, since 'M' sorts before 'b'.
    EXPECT_EQ(names(result), (QStringList{"bonus.mp4", "clip.mp4", "Movie.MKV"}));
    const MediaFileDto& m = result.files[2];
    EXPECT_EQ(m.ext, QStringLiteral("mkv"));
    // "12345" is five bytes.
    EXPECT_EQ(m.sizeBytes, std::optional<qint64>(5));
    // The label is the configured folder's name, here "films".
    EXPECT_EQ(m.folderLabel, std::optional(QStringLiteral("films")));
    EXPECT_EQ(m.modifiedMs, QFileInfo(movie).lastModified().toMSecsSinceEpoch());
    // The id is the SHA-1 of the path, so it is the same in every scan.
    EXPECT_EQ(m.id, mediaFileId(movie));
    // A 40-character text digest.
    EXPECT_EQ(m.id.size(), 40);
    // A second scan, without the missing folder, still puts Movie.MKV third and gives it the same
    // id.
    EXPECT_EQ(scan({path(QStringLiteral("films"))}).files[2].id, m.id);
}

// Only the part after the last dot of the file name counts, lower-cased. A dot in a folder name, a
// name that only starts with a dot, no dot, or a trailing dot all give an empty extension.
TEST_F(MediaLibrary, ExtensionRules)
{
    EXPECT_EQ(lowerExtension(QStringLiteral("/a/B.Tar.MKV")), QStringLiteral("mkv"));
    EXPECT_EQ(lowerExtension(QStringLiteral("/a.d/.hidden")), QString());
    EXPECT_EQ(lowerExtension(QStringLiteral("/a.d/plain")), QString());
    EXPECT_EQ(lowerExtension(QStringLiteral("trailing.")), QString());
}

// one.mp4 is reached first through "a", so the later walk of "a/b" does not add it again, and its
// label stays "a".
TEST_F(MediaLibrary, NestedFoldersListAFileOnceUnderTheFirst)
{
    touch(QStringLiteral("a/b/one.mp4"));
    const MediaScanResult result = scan({path(QStringLiteral("a")), path(QStringLiteral("a/b"))});
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(result.files[0].folderLabel, std::optional(QStringLiteral("a")));
}

// The link to a file inside, the link to an outside folder and the link to an outside file are all
// left out. Only the regular file is listed, even where the link target would itself be allowed.
TEST_F(MediaLibrary, SymbolicLinksAreNeverFollowed)
{
    const QString inside = touch(QStringLiteral("films/real.mkv"));
    touch(QStringLiteral("elsewhere/secret.mkv"));
    link(inside, QStringLiteral("films/alias.mkv"));
    link(path(QStringLiteral("elsewhere")), QStringLiteral("films/door"));
    link(path(QStringLiteral("elsewhere/secret.mkv")), QStringLiteral("films/secret.mkv"));
    EXPECT_EQ(names(scan({path(QStringLiteral("films"))})), QStringList{"real.mkv"});
}

// With 5 files and maxFiles 4, the scan stops at 4 and reports truncated.
TEST_F(MediaLibrary, StopsAtTheFileBound)
{
    for (int i = 0; i < 5; ++i)
        touch(QStringLiteral("m/%1.mp4").arg(i));
    MediaScanLimits limits;
    limits.maxFiles = 4;
    MediaScanResult result = scan({path(QStringLiteral("m"))}, limits);
    EXPECT_EQ(result.files.size(), 4);
    EXPECT_TRUE(result.truncated);
    // Exactly at the bound with nothing left to read is complete.
    limits.maxFiles = 5;
    result = scan({path(QStringLiteral("m"))}, limits);
    EXPECT_EQ(result.files.size(), 5);
    EXPECT_FALSE(result.truncated);
}

TEST_F(MediaLibrary, DefaultBoundIsTwoThousandFiles)
{
    // One more than the default bound, so the bound is crossed by exactly one file.
    for (int i = 0; i < 2001; ++i)
        touch(QStringLiteral("m/%1.mp4").arg(i));
    const MediaScanResult result = scan({path(QStringLiteral("m"))});
    EXPECT_EQ(result.files.size(), 2000);
    EXPECT_TRUE(result.truncated);
}

TEST_F(MediaLibrary, StopsAtTheTimeBound)
{
    for (int i = 0; i < 5; ++i)
        touch(QStringLiteral("m/%1.mp4").arg(i));
    // Each look at the stopwatch moves it on by one second.
    auto ticks = std::make_shared<std::atomic<qint64>>(0);
    MediaScanLimits limits;
    // Returns 0, 1e6, 2e6 µs and so on. The test checks only that the scan stops early and says
    // so, not after how many files.
    limits.elapsedUs = [ticks] { return (*ticks)++ * 1'000'000; };
    const MediaScanResult result = scan({path(QStringLiteral("m"))}, limits);
    EXPECT_TRUE(result.truncated);
    EXPECT_LT(result.files.size(), 5);
}

TEST_F(MediaLibrary, ResolvesOnlyScannedFilesInsideTheFolders)
{
    const QString folder = path(QStringLiteral("films"));
    const QString file = touch(QStringLiteral("films/sub/a.mkv"));
    const MediaScanResult result = scan({folder});
    ASSERT_EQ(result.files.size(), 1);
    const QString id = result.files[0].id;
    // Found in a subfolder of the configured folder, and returned in canonical form.
    EXPECT_EQ(resolveMediaFile(kVideo, id, {folder}, table), QFileInfo(file).canonicalFilePath());
    // Outside every configured folder now.
    EXPECT_EQ(resolveMediaFile(kVideo, id, {path(QStringLiteral("other"))}, table), std::nullopt);
    // The extension is no longer allowed.
    EXPECT_EQ(resolveMediaFile({QStringLiteral("mp4")}, id, {folder}, table), std::nullopt);
    EXPECT_EQ(resolveMediaFile(kVideo, QString(40, QLatin1Char('0')), {folder}, table), std::nullopt);
    // The table still holds the id after removal, yet resolve answers nothing, so the file on disk
    // is checked on each call.
    QFile::remove(file);
    EXPECT_EQ(resolveMediaFile(kVideo, id, {folder}, table), std::nullopt);
}

TEST_F(MediaLibrary, APathLeavingTheFoldersNeverResolves)
{
    const QString folder = path(QStringLiteral("films"));
    const QString outside = touch(QStringLiteral("films2/x.mkv"));
    touch(QStringLiteral("films/keep.mkv"));
    // An entry whose path climbs out with "..", and one that shares only a name prefix.
    table.insert(QStringLiteral("dots"), folder + QStringLiteral("/../films2/x.mkv"));
    // films2 starts with the same text as films yet is a sibling folder. Containment has to hold
    // by path segments for this to give nothing.
    table.insert(QStringLiteral("prefix"), outside);
    EXPECT_EQ(resolveMediaFile(kVideo, QStringLiteral("dots"), {folder}, table), std::nullopt);
    EXPECT_EQ(resolveMediaFile(kVideo, QStringLiteral("prefix"), {folder}, table), std::nullopt);

    // A listed file later replaced by a link pointing outside.
    const QString listed = touch(QStringLiteral("films/swap.mkv"));
    // keep.mkv sorts before swap.mkv, so last() is the file just created.
    const QString id = scan({folder}).files.last().id;
    ASSERT_EQ(resolveMediaFile(kVideo, id, {folder}, table), QFileInfo(listed).canonicalFilePath());
    QFile::remove(listed);
    link(outside, QStringLiteral("films/swap.mkv"));
    // Same id, same path, but it now leads outside, so resolve refuses it.
    EXPECT_EQ(resolveMediaFile(kVideo, id, {folder}, table), std::nullopt);
}

// A link given as the configured folder is walked, unlike links met inside a folder.
TEST_F(MediaLibrary, LinkedFoldersResolveOnBothSides)
{
    const QString real = path(QStringLiteral("real"));
    const QString file = touch(QStringLiteral("real/a.mp4"));
    link(real, QStringLiteral("linked"));
    const QString linked = path(QStringLiteral("linked"));
    // The configured folder is the link itself: walked, and its files resolve.
    const MediaScanResult result = scan({linked});
    ASSERT_EQ(result.files.size(), 1);
    // Both configured forms, the link and the real folder, accept the file and return its real
    // canonical path.
    EXPECT_EQ(resolveMediaFile(kVideo, result.files[0].id, {linked}, table), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(resolveMediaFile(kVideo, result.files[0].id, {real}, table), QFileInfo(file).canonicalFilePath());
}

TEST(MediaIdTableBound, StartsAfreshBeyondItsBound)
{
    MediaIdTable table;
    // Inserts kMaxEntries + 1 entries, keys 0 through kMaxEntries, all accepted.
    for (int i = 0; i <= MediaIdTable::kMaxEntries; ++i)
        table.insert(QString::number(i), QStringLiteral("/p"));
    EXPECT_EQ(table.size(), MediaIdTable::kMaxEntries + 1);
    // This insert finds the table beyond its bound, so it empties it first and keeps only the new
    // entry: size 1.
    table.insert(QStringLiteral("new"), QStringLiteral("/q"));
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(table.path(QStringLiteral("new")), std::optional(QStringLiteral("/q")));
}

} // namespace
} // namespace couchwave
