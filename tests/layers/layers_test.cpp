// Every include of app/ and host/ goes only to the layers that app/layers.txt allows.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// "layer: used layers": a layer is a folder of app/ or host; a key with a slash is one file
// (from the repository's root) with a row of its own.
using LayerTable = QHash<QString, QSet<QString>>;

LayerTable readLayerTable(const QString& path)
{
    LayerTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (line.isEmpty() || colon < 0)
            continue;
        const QStringList used = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        table.insert(line.left(colon).trimmed(), QSet<QString>(used.begin(), used.end()));
    }
    return table;
}

// The file's layer (the first folder below app/, or host) and its row of the table.
struct FileLayer
{
    QString layer;
    const QSet<QString>* allowed = nullptr;
};

FileLayer layerOf(const LayerTable& table, const QString& relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    const QString layer = parts.first() == QLatin1String("app") ? parts.value(1) : parts.first();
    auto row = table.constFind(relativePath);
    if (row == table.cend())
        row = table.constFind(layer);
    return FileLayer{layer, row == table.cend() ? nullptr : &*row};
}

// One line per include that crosses a layer the wrong way, and per file of a folder that is
// no layer: "app/core/x.cpp:3: includes \"ui/y.h\" (core may not use ui)".
QStringList layerViolations(const QString& root)
{
    const LayerTable table = readLayerTable(root + QStringLiteral("/app/layers.txt"));
    if (table.isEmpty())
        return {QStringLiteral("app/layers.txt is missing or empty")};
    QSet<QString> layers;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it.key().contains(QLatin1Char('/')))
            layers.insert(it.key());
    }
    static const QRegularExpression kInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));

    QStringList violations;
    const QDir base(root);
    for (const QString& top : {QStringLiteral("app"), QStringLiteral("host")}) {
        QDirIterator files(base.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = base.relativeFilePath(path);
            const FileLayer own = layerOf(table, relative);
            if (!own.allowed) {
                violations << relative + QStringLiteral(": its folder is no layer of app/layers.txt");
                continue;
            }
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                violations << relative + QStringLiteral(": cannot be read");
                continue;
            }
            QTextStream in(&file);
            for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
                const QRegularExpressionMatch match = kInclude.match(in.readLine());
                if (!match.hasMatch())
                    continue;
                const QString include = match.captured(1);
                const QString target = include.section(QLatin1Char('/'), 0, 0);
                if (!include.contains(QLatin1Char('/')) || !layers.contains(target) || target == own.layer
                    || own.allowed->contains(target))
                    continue;
                violations << QStringLiteral("%1:%2: includes \"%3\" (%4 may not use %5)")
                                  .arg(relative)
                                  .arg(lineNumber)
                                  .arg(include, own.layer, target);
            }
        }
    }
    violations.sort();
    return violations;
}

TEST(Layers, EveryIncludeGoesToALayerItsOwnMayUse)
{
    const QStringList violations = layerViolations(QStringLiteral(COUCHWAVE_SOURCE_DIR));
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}

// The check itself, on a tree of its own: it names the file, the line and the include.
TEST(Layers, ACrossingIsNamedWithItsFileAndInclude)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto write = [&root](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(root.filePath(path)).path());
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("app/layers.txt"), "core:\nui: core # the screens\nhost: core\nhost/main.cpp: core ui\n");
    write(QStringLiteral("app/core/a.h"), "#include \"core/b.h\"\n#include <QString>\n");
    write(QStringLiteral("app/core/b.cpp"), "#include \"core/a.h\"\n\n#include \"ui/view.h\"\n");
    write(QStringLiteral("app/ui/view.h"), "#include \"core/a.h\"\n#include \"support/fake.h\"\n");
    write(QStringLiteral("app/extra/c.h"), "\n");
    write(QStringLiteral("host/main.cpp"), "#include \"ui/view.h\"\n#include \"shell.h\"\n");
    write(QStringLiteral("host/shell.cpp"), "#include \"ui/view.h\"\n");

    const QStringList expected{QStringLiteral("app/core/b.cpp:3: includes \"ui/view.h\" (core may not use ui)"),
        QStringLiteral("app/extra/c.h: its folder is no layer of app/layers.txt"),
        QStringLiteral("host/shell.cpp:1: includes \"ui/view.h\" (host may not use ui)")};
    EXPECT_EQ(layerViolations(root.path()).join(QLatin1Char('\n')).toStdString(),
        expected.join(QLatin1Char('\n')).toStdString());
}

} // namespace
