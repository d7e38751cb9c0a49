#include "command_line.h"
#include "display_loss.h"
#include "host_shell.h"
#include "window_icon.h"
#include "wiring/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // First of all: --help, --version and a mistyped option end here, before any file,
    // socket, bus or display is touched.
    if (const int exitCode = couchwave::handleCommandLine(argc, argv); exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);
    couchwave::endOnDisplayLoss();
    // The tray item's title and the desktop's matching of windows to the menu entry.
    QApplication::setApplicationName(QString::fromLatin1(couchwave::kApplicationName));
    QApplication::setApplicationVersion(QStringLiteral(COUCHWAVE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(COUCHWAVE_APP_ID));
    // Every window the App makes, whenever it makes it, takes this icon.
    couchwave::giveWindowsTheirIcon(QStringLiteral(COUCHWAVE_APP_ID));
    // The application lives on in the tray; only a quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Owned here for the whole process, lent to the App's container.
    couchwave::SystemClock clock;
    couchwave::PlatformChannel channel;
    couchwave::SystemEvents events;
    // Before the App starts: its services reach the host only through the channel.
    couchwave::HostShell host(channel, events, clock);
    QObject::connect(&host, &couchwave::HostShell::finished, &app, &QCoreApplication::quit);
    return couchwave::runApplication(QApplication::arguments().mid(1), {channel, events, clock});
}
