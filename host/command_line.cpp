#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace couchwave {

namespace {

const QString kStartupName = QStringLiteral("startup");

// The options that QGuiApplication, QApplication and the xcb platform take out of the
// arguments themselves (Qt 6.4), with whether each takes a value. They reach Qt unchanged.
struct QtOption
{
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"style", true}, {"stylesheet", true}, {"qmljsdebugger", true},
    {"display", true}, {"name", true}, {"visual", true}, {"geometry", true}, {"icon", true},
    {"title", true},
    {"reverse", false}, {"testability", false}, {"nograb", false}, {"dograb", false},
    {"widgetcount", false}, {"sync", false},
};

QString helpText(const QString& program)
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "\n"
               "Couchwave: a remote control for media playback among the computers of one local\n"
               "network.\n"
               "\n"
               "Options:\n"
               "  -startup, /startup  Start in the tray with the window hidden, as the\n"
               "                      autostart entry does.\n"
               "  -v, --verbose       Log at every level, debug messages included.\n"
               "  -h, --help          Show this help and exit.\n"
               "  --version           Show the name and version and exit.\n"
               "\n"
               "Qt's own options (-platform, -style, -display and the others) are passed to Qt.\n")
        .arg(program);
}

QString programName(const QStringList& arguments)
{
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.constFirst()).fileName();
    return name.isEmpty() ? QStringLiteral("couchwave") : name;
}

// The argument as it was typed for an option name the parser did not know.
QString typedArgument(const QStringList& arguments, const QString& name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString stripped = arguments.at(i);
        if (!stripped.startsWith(QLatin1Char('-')))
            continue;
        while (stripped.startsWith(QLatin1Char('-')))
            stripped.remove(0, 1);
        if (stripped.section(QLatin1Char('='), 0, 0) == name)
            return arguments.at(i);
    }
    return QStringLiteral("--") + name;
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-startup" is one option, not seven letters; the two-dash forms work as well.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // "-V" is an older spelling that starts the app at the usual log level.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("verbose")}));
    parser.addOption(QCommandLineOption(kStartupName));
    for (const QtOption& option : kQtOptions) {
        QCommandLineOption qtOption(QString::fromLatin1(option.name));
        if (option.takesValue)
            qtOption.setValueName(QStringLiteral("value"));
        parser.addOption(qtOption);
    }

    const QString program = programName(arguments);
    const QString hint = QStringLiteral("Try '%1 --help' for the options.\n").arg(program);
    // With no arguments at all the parser has no program name to skip.
    const QStringList withProgram = arguments.isEmpty() ? QStringList{program} : arguments;
    if (!parser.parse(withProgram)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString error = unknown.isEmpty()
            ? parser.errorText()
            : QStringLiteral("unknown option '%1'").arg(typedArgument(withProgram, unknown.constFirst()));
        return {CommandLineRequest::Action::Fail, program + QStringLiteral(": ") + error + QLatin1Char('\n') + hint};
    }
    if (parser.isSet(help))
        return {CommandLineRequest::Action::ShowHelp, helpText(program)};
    if (parser.isSet(version))
        return {CommandLineRequest::Action::ShowVersion, QStringLiteral("Couchwave " COUCHWAVE_VERSION "\n")};
    // Other words ("/startup" among them) are left to start-up, which reads them as they are.
    return {};
}

int handleCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = parseCommandLine(arguments);
    switch (request.action) {
    case CommandLineRequest::Action::Run:
        return -1;
    case CommandLineRequest::Action::ShowHelp:
    case CommandLineRequest::Action::ShowVersion:
        std::fputs(request.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLineRequest::Action::Fail:
        std::fputs(request.text.toLocal8Bit().constData(), stderr);
        return 1;
    }
    return 1;
}

} // namespace couchwave
