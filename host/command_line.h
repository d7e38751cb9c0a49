#pragma once

#include <QString>
#include <QStringList>

namespace couchwave {

// What the command line asks for, decided before anything starts: no file, socket, bus or
// display is touched to answer --help, --version or a mistyped option.
struct CommandLineRequest
{
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    // The text to print: the help or the version on standard output, the error on standard error.
    QString text;
};

// Reads the arguments (the program's name first). Our options take one dash or two
// ("-startup", "--verbose"); "/startup" is taken as it is; the options that Qt's own
// application object consumes (-platform, -style, -display, ...) are accepted, to be left to
// Qt; anything else that looks like an option is an error.
CommandLineRequest parseCommandLine(const QStringList& arguments);

// Handles the command line of this process. Returns the exit code when the process is done
// (help and version printed: 0; an error printed: 1), or -1 when the application should start.
int handleCommandLine(int argc, char** argv);

} // namespace couchwave
