// One discovery instance for the lab tests and the discovery benchmark: the application's
// start-up, state container, HTTPS server and discovery services, without a window. It
// prints the log on stdout (network-log lines among them), then "READY {fingerprint}" once
// its server runs, and leaves (sending its exit announcement) on "exit" or end of input.
// By default it starts its server and discovery itself and then runs a full scan; with
// "--start app" it starts the way the application's home page does instead.
//
//   couchwave_lab_peer [--name NAME] [--mdns on|off] [--multicast on|off]
//                      [--fullnet on|off] [--range TEXT] [--start peer|app]
//
// Only ever run inside a lab host's network namespace.

#include "core/network_state_notifier.h"
#include "core/settings_notifier.h"
#include "discovery/discovery_coordinator.h"
#include "discovery/multicast_service.h"
#include "headless/headless_program.h"
#include "wiring/app_discovery_context.h"
#include "wiring/app_server_environment.h"
#include "wiring/running_app_services.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

namespace couchwave {
namespace {

struct PeerOptions
{
    QString name = QStringLiteral("Lab peer");
    bool mdns = true;
    bool multicast = true;
    bool fullNet = false;
    std::optional<QString> range;
    bool appStart = false;
};

// What the application's start keeps alive: its services and the page that started them.
struct AppStart
{
    std::unique_ptr<RunningAppServices> services;
    QObject page;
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

QCoro::Task<void> runPeer(PeerOptions options, HeadlessProgram* program, AppStart* app)
{
    try {
        auto startup = program->start();
        StateContainer& container = *co_await startup;
        auto settings = applySettings(container.read(settingsProvider), options);
        co_await settings;
        if (options.appStart) {
            // The home page's start: server, start-up scan, network-change restarts.
            app->services = createAppServices(container);
            auto starting = app->services->startAppServices(&app->page);
            co_await starting;
            say(QStringLiteral("READY %1").arg(container.read(discoveryContextProvider).ownFingerprint()));
            say(QStringLiteral("SCANNED"));
            co_return;
        }
        container.read(networkStateProvider).refresh();
        auto server = container.read(serverProvider).startFromSettings();
        co_await server;
        restartDiscoveryOnNetworkChanges(container);
        auto restart = container.read(discoveryCoordinatorProvider).restartServices();
        co_await restart;
        say(QStringLiteral("READY %1").arg(container.read(discoveryContextProvider).ownFingerprint()));
        auto scan = container.read(discoveryCoordinatorProvider).scanNow();
        co_await scan;
        say(QStringLiteral("SCANNED"));
    } catch (const std::exception& e) {
        say(QStringLiteral("FAILED %1").arg(QString::fromUtf8(e.what())));
        QCoreApplication::exit(1);
    }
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
    HeadlessProgram program(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("device name"), QStringLiteral("name"));
    const QCommandLineOption mdns(QStringLiteral("mdns"), QStringLiteral("on|off"), QStringLiteral("state"));
    const QCommandLineOption multicast(QStringLiteral("multicast"), QStringLiteral("on|off"), QStringLiteral("state"));
    const QCommandLineOption fullNet(QStringLiteral("fullnet"), QStringLiteral("on|off"), QStringLiteral("state"));
    const QCommandLineOption range(QStringLiteral("range"), QStringLiteral("range to sweep"), QStringLiteral("text"));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("peer|app"), QStringLiteral("how"));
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
    options.appStart = parser.value(start) == QLatin1String("app");

    AppStart appStart;
    // "exit" or the end of input: leave the way the application does.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    bool leaving = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (leaving || (got > 0 && !QByteArray(buffer, int(got)).contains("exit")))
            return;
        leaving = true;
        input.setEnabled(false);
        leave(program.container());
    });
    const int code = program.exec([&] { runPeer(options, &program, &appStart); });
    // The services go before the container they run in.
    appStart.services.reset();
    return code;
}
