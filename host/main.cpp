#include "host_shell.h"
#include "wiring/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application lives on in the tray; only a quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the App starts: its services reach the host only through the channel.
    couchwave::HostShell host;
    QObject::connect(&host, &couchwave::HostShell::finished, &app, &QCoreApplication::quit);
    return couchwave::runApplication(QApplication::arguments().mid(1));
}
