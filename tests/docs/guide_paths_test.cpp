// The contributor's guide (docs/ARCHITECTURE.md) names real files and functions: every path in
// backticks still exists, every bare file name is still somewhere in the tree, and every
// `Class::function` is still in the code. A rename that forgets the guide fails here.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The source root comes from a compile definition, so the test reads the guide and the tree of the
// checkout it was built from.
const QString kRoot = QStringLiteral(COUCHWAVE_SOURCE_DIR);
const QString kGuide = QStringLiteral("docs/ARCHITECTURE.md");

// The folders a path of the guide starts in, and where its bare names and functions live.
const QStringList kTopFolders{QStringLiteral("app/"), QStringLiteral("host/"), QStringLiteral("tests/"),
    QStringLiteral("bench/"), QStringLiteral("fuzz/"), QStringLiteral("scripts/"), QStringLiteral("tools/"),
    QStringLiteral("cmake/"), QStringLiteral("assets/"), QStringLiteral("docs/"), QStringLiteral(".ci/")};
// Folders scanned for file names and for .cpp/.h texts; no trailing slash, since a '/' is added
// when joining.
const QStringList kSourceFolders{QStringLiteral("app"), QStringLiteral("host"), QStringLiteral("tests"),
    QStringLiteral("tools"), QStringLiteral("bench"), QStringLiteral("fuzz")};

// A missing or unreadable file gives an empty string, which leaves the guide with no spans and
// trips the first test's assertion.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList backtickSpans(const QString& text)
{
    QStringList spans;
    // A span may not contain a backtick or newline, so "`a` and `b`" yields "a" and "b" and no
    // span crosses lines.
    const QRegularExpression span(QStringLiteral("`([^`\\n]+)`"));
    for (auto it = span.globalMatch(text); it.hasNext();)
        spans.append(it.next().captured(1));
    return spans;
}

bool isPath(const QString& span)
{
    // Only letters, digits, '_', '.', '-' and '/' are allowed, so a span with a space or a ':' is
    // never a path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.\\-/]+$"));
    if (!plain.match(span).hasMatch())
        return false;
    // Of the plain spans, only the two root files and those starting with a known top folder
    // count; "app/main.cpp" does, "main.cpp" does not and is left to isBareFileName.
    return span == QLatin1String("README.md") || span == QLatin1String("CMakeLists.txt")
        || std::any_of(kTopFolders.begin(), kTopFolders.end(), [&](const QString& top) { return span.startsWith(top); });
}

bool isBareFileName(const QString& span)
{
    // No slash and one of five extensions: "probe_client.h" matches, "README.md" does not.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_\\-]+\\.(qml|cpp|h|py|cmake)$"));
    return name.match(span).hasMatch();
}

bool isQualifiedFunction(const QString& span)
{
    // A capitalised class and a lowercase function: "ProbeClient::hello" matches, "std::move" does
    // not.
    static const QRegularExpression function(QStringLiteral("^[A-Z][A-Za-z0-9]*::[a-z][A-Za-z0-9]*$"));
    return function.match(span).hasMatch();
}

struct SourceTree
{
    QSet<QString> fileNames;
    QStringList texts;
};

const SourceTree& sourceTree()
{
    // Built once on first use and shared by both tests.
    static const SourceTree tree = [] {
        SourceTree t;
        for (const QString& folder : kSourceFolders) {
            QDirIterator it(kRoot + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // Only the name is kept, so a bare name in the guide matches a file in any folder.
                t.fileNames.insert(it.fileName());
                // Function lookup searches only C++ sources and headers.
                if (path.endsWith(QLatin1String(".cpp")) || path.endsWith(QLatin1String(".h")))
                    t.texts.append(readText(path));
            }
        }
        return t;
    }();
    return tree;
}

// Defined as `Class::function(`, or declared in the class `Class` as `function(`.
bool functionExists(const QString& qualified)
{
    const QString className = qualified.section(QStringLiteral("::"), 0, 0);
    const QString function = qualified.section(QStringLiteral("::"), 1);
    const QRegularExpression declared(QStringLiteral("\\b(class|struct) %1\\b").arg(className));
    const QRegularExpression member(QStringLiteral("\\b%1\\(").arg(function));
    for (const QString& text : sourceTree().texts) {
        // The out-of-class definition form, such as "ProbeClient::hello(".
        if (text.contains(qualified + QLatin1Char('(')))
            return true;
        // Both patterns are tested against the same file's text, so a file that declares the class
        // and contains `function(` anywhere counts.
        if (declared.match(text).hasMatch() && member.match(text).hasMatch())
            return true;
    }
    return false;
}

QStringList guideSpans()
{
    const QString text = readText(kRoot + QLatin1Char('/') + kGuide);
    return backtickSpans(text);
}

TEST(ContributorsGuide, NamesOnlyFilesThatExist)
{
    const QStringList spans = guideSpans();
    // Empty means the guide could not be read or has no backtick spans at all.
    ASSERT_FALSE(spans.isEmpty()) << kGuide.toStdString() << " is missing or names nothing";
    int checked = 0;
    for (const QString& span : spans) {
        if (isPath(span)) {
            ++checked;
            EXPECT_TRUE(QFileInfo::exists(kRoot + QLatin1Char('/') + span))
                << kGuide.toStdString() << " names " << span.toStdString() << ", which does not exist";
        } else if (isBareFileName(span)) {
            ++checked;
            EXPECT_TRUE(sourceTree().fileNames.contains(span))
                << kGuide.toStdString() << " names the file " << span.toStdString() << ", which is nowhere";
        }
    }
    // The guide is a map: it names many files, and this test finds them.
    EXPECT_GE(checked, 100);
}

TEST(ContributorsGuide, NamesOnlyFunctionsThatExist)
{
    int checked = 0;
    for (const QString& span : guideSpans()) {
        if (!isQualifiedFunction(span))
            continue;
        ++checked;
        EXPECT_TRUE(functionExists(span))
            << kGuide.toStdString() << " names " << span.toStdString() << ", which is not in the code";
    }
    // The guide must name at least 30 qualified functions for this test to mean something.
    EXPECT_GE(checked, 30);
}

} // namespace
