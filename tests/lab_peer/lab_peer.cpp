// One discovery instance for the lab tests and the discovery benchmark: the application's
// start-up, state container, HTTPS server and discovery services, without a window. It
// prints the log on stdout (network-log lines among them), then "READY {fingerprint}" once
// its server runs, and leaves (sending its exit announcement) on "exit" or end of input.
// By default it starts its server and discovery itself and then runs a full scan; with
// "--start app" it starts the way the application's home page does instead, and with
// "--start window" it runs the application's view tree (window hidden), whose home page
// starts the services. Further input lines, each answered with "DONE {command}":
//   scan            a full scan, as the scan button asks for it
//   port N          (window) the network dialog of the settings tab saves port N
//   rename NAME     (window) the devices tab renames this device
//   pair FP         (window) asks the nearby device with fingerprint FP to pair
// In window mode it prints the nearby list, the paired records and the devices tab's rows
// whenever they change ("NEARBY [...]", "PAIRED [...]", "DEVICES TAB [...]") and approves
// every pairing request.
//
//   couchwave_lab_peer [--name NAME] [--mdns on|off] [--multicast on|off]
//                      [--fullnet on|off] [--range TEXT] [--start peer|app|window]
//
// Only ever run inside a lab host's network namespace.

#include "lab_screens.h"

#include "core/core_providers.h"
#include "core/network_state_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/multicast_service.h"
#include "headless/headless_program.h"
#include "protocol/server_notifier.h"
#include "wiring/app_providers.h"
#include "wiring/discovery_providers.h"
#include "wiring/running_app_services.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

namespace couchwave {
namespace {

enum class StartMode { peer, app, window };

struct PeerOptions
{
    QString name = QStringLiteral("Lab peer");
    bool mdns = true;
    bool multicast = true;
    bool fullNet = false;
    std::optional<QString> range;
    StartMode start = StartMode::peer;
};

// What the application's start keeps alive: its services and the page that started them,
// or the view tree whose home page did.
struct AppStart
{
    std::unique_ptr<RunningAppServices> services;
    QObject page;
    std::unique_ptr<LabScreens> screens;
};

QCoro::Task<void> applySettings(SettingsNotifier& settings, PeerOptions options)
{
    auto name = settings.setDeviceName(options.name);
    co_await name;
    auto mdns = settings.setMdnsScan(options.mdns);
    co_await mdns;
    auto multicast = settings.setMulticastScan(options.multicast);
    co_await multicast;
    auto fullNet = settings.setFullNetScan(options.fullNet);
    co_await fullNet;
    auto range = settings.setScanIpRange(options.range);
    co_await range;
}

QCoro::Task<void> leave(StateContainer* container)
{
    if (container) {
        try {
            auto exit = container->read(multicastServiceProvider).sendExit();
            co_await exit;
        } catch (const std::exception& e) {
            say(QStringLiteral("EXIT FAILED %1").arg(QString::fromUtf8(e.what())));
        }
    }
    QCoreApplication::quit();
}

QCoro::Task<void> startPeer(PeerOptions options, StateContainer& container, AppStart* app)
{
    auto settings = applySettings(container.read(settingsProvider), options);
    co_await settings;
    if (options.start == StartMode::window) {
        app->screens = std::make_unique<LabScreens>(container, say);
        if (!app->screens->start())
            throw std::runtime_error("the view tree could not be loaded");
        auto starting = app->screens->servicesStarted();
        co_await starting;
        say(QStringLiteral("READY %1").arg(container.read(securityContextProvider).state().certificateHash));
        say(QStringLiteral("SCANNED"));
        co_return;
    }
    if (options.start == StartMode::app) {
        // The home page's start: server, start-up scan, network-change restarts.
        app->services = createAppServices(container);
        auto starting = app->services->startAppServices(&app->page);
        co_await starting;
        say(QStringLiteral("READY %1").arg(container.read(securityContextProvider).state().certificateHash));
        say(QStringLiteral("SCANNED"));
        co_return;
    }
    container.read(networkStateProvider).refresh();
    auto server = container.read(serverProvider).startFromSettings();
    co_await server;
    restartDiscoveryOnNetworkChanges(container);
    auto restart = container.read(discoveryCoordinatorProvider).restartServices();
    co_await restart;
    say(QStringLiteral("READY %1").arg(container.read(securityContextProvider).state().certificateHash));
    auto scan = container.read(discoveryCoordinatorProvider).scanNow();
    co_await scan;
    say(QStringLiteral("SCANNED"));
}

// One input line other than "exit"; unknown commands and those of another mode do nothing.
QCoro::Task<void> runCommand(QString line, StateContainer* container, LabScreens* screens)
{
    const QString command = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1).trimmed();
    try {
        if (command == QLatin1String("scan") && container) {
            auto scanning = container->read(discoveryCoordinatorProvider).scanNow();
            co_await scanning;
        } else if (command == QLatin1String("port") && screens) {
            auto changing = screens->changePort(argument.toInt());
            co_await changing;
        } else if (command == QLatin1String("rename") && screens) {
            auto renaming = screens->rename(argument);
            co_await renaming;
        } else if (command == QLatin1String("pair") && screens) {
            auto pairing = screens->pair(argument);
            co_await pairing;
        } else {
            co_return;
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("FAILED %1 %2").arg(command, QString::fromUtf8(e.what())));
        co_return;
    }
    say(QStringLiteral("DONE %1").arg(command));
}

bool onOff(const QString& text)
{
    return text != QLatin1String("off");
}

} // namespace
} // namespace couchwave

int main(int argc, char** argv)
{
    using namespace couchwave;
    // The view tree of "--start window" draws without a GPU.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    HeadlessProgram program(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("device name"), QStringLiteral("name"));
    const QCommandLineOption mdns(QStringLiteral("mdns"), QStringLiteral("on|off"), QStringLiteral("state"));
    const QCommandLineOption multicast(QStringLiteral("multicast"), QStringLiteral("on|off"), QStringLiteral("state"));
    const QCommandLineOption fullNet(QStringLiteral("fullnet"), QStringLiteral("on|off"), QStringLiteral("state"));
    const QCommandLineOption range(QStringLiteral("range"), QStringLiteral("range to sweep"), QStringLiteral("text"));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("peer|app|window"), QStringLiteral("how"));
    parser.addOptions({name, mdns, multicast, fullNet, range, start});
    parser.process(program.application());

    PeerOptions options;
    if (parser.isSet(name))
        options.name = parser.value(name);
    if (parser.isSet(mdns))
        options.mdns = onOff(parser.value(mdns));
    if (parser.isSet(multicast))
        options.multicast = onOff(parser.value(multicast));
    if (parser.isSet(fullNet))
        options.fullNet = onOff(parser.value(fullNet));
    if (parser.isSet(range))
        options.range = parser.value(range);
    if (parser.value(start) == QLatin1String("app"))
        options.start = StartMode::app;
    else if (parser.value(start) == QLatin1String("window"))
        options.start = StartMode::window;

    AppStart appStart;
    // "exit" or the end of input: leave the way the application does.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    bool leaving = false;
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (leaving)
            return;
        if (got > 0)
            pending.append(buffer, qsizetype(got));
        qsizetype end = 0;
        while (got > 0 && (end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line == QLatin1String("exit")) {
                got = 0;
                break;
            }
            runCommand(line, program.container(), appStart.screens.get());
        }
        if (got > 0)
            return;
        leaving = true;
        input.setEnabled(false);
        leave(program.container());
    });
    const int code = program.exec(
        [&](StateContainer& container) { return startPeer(options, container, &appStart); });
    // The screens and services go before the container they run in.
    appStart.screens.reset();
    appStart.services.reset();
    return code;
}
