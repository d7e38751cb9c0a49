// couchwave_i18n generate --english <en.json> --out <dir> [--integers code,count,port]
// couchwave_i18n check --english <en.json> [--allow <dir>] [--tags ar,cs,...] [--stamp <file>] <tag>.json...
#include "checker.h"
#include "generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace couchwave::i18n_tool;

namespace {

int usage()
{
    std::fputs("usage: couchwave_i18n generate --english FILE --out DIR [--integers a,b]\n"
               "       couchwave_i18n check --english FILE [--allow DIR] [--tags a,b] [--stamp FILE] FILE...\n",
        stderr);
    // Exit code 2 marks a usage error, apart from 1, which report returns when problems were
    // found.
    return 2;
}

int report(const QStringList& errors)
{
    for (const QString& error : errors)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    // Prints each problem on its own line to stderr, then returns 0 for none and 1 otherwise.
    return errors.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name; the first remaining argument is the mode, and the options
    // after it may come in any order.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString mode = args.takeFirst();

    QString english, out, allow, stamp;
    QStringList integers, tags, files;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // An option given as the last argument gets an empty value; for --english or --out that
        // then fails the emptiness checks below.
        const auto value = [&]() { return args.isEmpty() ? QString() : args.takeFirst(); };
        if (arg == QLatin1String("--english"))
            english = value();
        else if (arg == QLatin1String("--out"))
            out = value();
        else if (arg == QLatin1String("--allow"))
            allow = value();
        else if (arg == QLatin1String("--stamp"))
            stamp = value();
        else if (arg == QLatin1String("--integers"))
            integers = value().split(u',', Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--tags"))
            tags = value().split(u',', Qt::SkipEmptyParts);
        else if (arg.startsWith(QLatin1String("--")))
            return usage();
        else
            files << arg;
    }
    // Both modes need the English table, so it is checked before the mode is chosen; an unknown
    // mode is only rejected at the end.
    if (english.isEmpty())
        return usage();

    if (mode == QLatin1String("generate")) {
        if (out.isEmpty())
            return usage();
        return report(generateAccessors({english, out, integers}));
    }
    if (mode == QLatin1String("check")) {
        const QStringList errors = checkTables({english, files, allow, tags});
        // The stamp is written only when every table passed; a failing run leaves an existing
        // stamp as it was.
        if (errors.isEmpty() && !stamp.isEmpty()) {
            QFile stampFile(stamp);
            if (!stampFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return report({stamp + QStringLiteral(": ") + stampFile.errorString()});
            // Records the count of file arguments, e.g. "3 tables checked" for three files.
            stampFile.write(QByteArray::number(files.size()) + " tables checked\n");
        }
        if (!errors.isEmpty())
            std::fprintf(stderr, "translation tables: %lld problem(s)\n", static_cast<long long>(errors.size()));
        return report(errors);
    }
    return usage();
}
