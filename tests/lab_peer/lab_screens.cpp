/*
 * Runs the application's view tree for a lab peer, with its window hidden, and drives its screens
 * the way a user would. start() builds the root scope and home page, then reports the nearby list,
 * the paired records and the devices tab's rows each time one of them changes. changePort and
 * rename store an answer first and then open the matching dialog. onRouteOpened picks up each
 * route the navigator opens, one event-loop turn later, and answers it with the stored value. It
 * approves pairing requests when they appear.
 */
#include "lab_screens.h"

#include "core/favorite_devices_notifier.h"
#include "discovery/nearby_devices_notifier.h"
#include "protocol/command_client.h"
#include "protocol/device_controller.h"
#include "ui/devices/devices_tab_model.h"
#include "ui/devices/pairing_request_model.h"
#include "ui/settings/network_settings_model.h"
#include "ui/settings/settings_page_model.h"
#include "ui/shell/home_model.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_scope.h"
#include "ui/shell/root_view.h"
#include "wiring/app_home_screens.h"
#include "wiring/app_providers.h"
#include "wiring/running_app_services.h"

#include <QCoroSignal>
#include <QQuickWindow>
#include <QTimer>

#include <utility>

namespace couchwave {

namespace {

QString endpoint(const QString& name, const QString& ip, int port)
{
    return QStringLiteral("%1@%2:%3").arg(name, ip).arg(port);
}

} // namespace

LabScreens::LabScreens(StateContainer& container, std::function<void(const QString&)> say)
    : m_container(container)
    , m_say(std::move(say))
{
}

LabScreens::~LabScreens() = default;

bool LabScreens::start()
{
    // The root scope gets its own app services and home screens, built over the peer's container.
    m_root = std::make_unique<RootScope>(m_container, m_container.read(deviceControllerProvider),
        createAppServices(m_container), std::make_unique<AppHomeScreens>(m_container));
    // Connected before the root starts, so routes opened while it starts are answered too.
    connect(&m_container.read(navigatorProvider), &Navigator::routeOpened, this, &LabScreens::onRouteOpened);
    if (!m_root->start(true))
        return false;
    m_home = m_root->home();
    if (!m_home)
        return false;
    for (NotifierBase* source : std::initializer_list<NotifierBase*>{
             &m_container.read(nearbyDevicesProvider), &m_container.read(favoriteDevicesProvider)})
        connect(source, &NotifierBase::stateChanged, this, &LabScreens::reportLists);
    connect(devicesTab(), &DevicesTabModel::changed, this, &LabScreens::reportLists);
    reportLists();
    return true;
}

// Returns at once if the services have already started or the home page is gone. Otherwise it
// waits on each server-warning change and checks again, and it stops if the page is destroyed
// meanwhile.
QCoro::Task<void> LabScreens::servicesStarted()
{
    QPointer<HomeModel> home = m_home;
    while (home && !home->servicesStarted())
        co_await qCoro(home.data(), &HomeModel::serverWarningChanged);
}

QCoro::Task<void> LabScreens::changePort(int port)
{
    // The tab's model is made as the tab is first shown, which this windowless peer never does.
    m_home->prepareTab(int(HomeTabIndex::settings));
    auto* settings = qobject_cast<SettingsPageModel*>(m_home->settingsTab());
    // The answer is stored before the dialog runs, because the handler that fills in the dialog
    // only runs after the route opens.
    m_portAnswer = port;
    auto changing = settings->runNetworkSettings();
    co_await changing;
}

QCoro::Task<void> LabScreens::rename(QString name)
{
    // Like the port, the name waits in m_nameAnswer until the text input dialog opens.
    m_nameAnswer = std::move(name);
    auto renaming = devicesTab()->runRename();
    co_await renaming;
}

QCoro::Task<void> LabScreens::pair(QString fingerprint)
{
    const std::optional<Device> device = m_container.read(nearbyDevicesProvider).deviceByFingerprint(fingerprint);
    // An unknown fingerprint only prints NOT LISTED and completes without an error, so the command
    // still counts as done.
    if (!device) {
        m_say(QStringLiteral("NOT LISTED %1").arg(fingerprint));
        co_return;
    }
    auto pairing = m_container.read(commandClientProvider).requestPairing(*device, false);
    co_await pairing;
}

// Prepares the devices tab on every call, because its model exists only once the tab has been
// prepared.
DevicesTabModel* LabScreens::devicesTab() const
{
    m_home->prepareTab(int(HomeTabIndex::devices));
    return qobject_cast<DevicesTabModel*>(m_home->devicesTab());
}

void LabScreens::onRouteOpened(QObject* item)
{
    // The opener takes the route's handle once the navigator returns: answer after that.
    QTimer::singleShot(0, this, [this, view = QPointer<QObject>(item)] {
        if (!view)
            return;
        QObject* model = view->property("model").value<QObject*>();
        if (auto* network = qobject_cast<NetworkSettingsModel*>(model); network && m_portAnswer) {
            // The user typed the port; the other fields keep what the dialog showed.
            network->save(QString::number(*std::exchange(m_portAnswer, std::nullopt)), network->groupText(),
                network->rangeText());
        } else if (auto* request = qobject_cast<PairingRequestModel*>(model)) {
            request->approve();
        } else if (view->objectName() == QLatin1String("textInputDialog") && m_nameAnswer) {
            m_container.read(navigatorProvider).finish(view, *std::exchange(m_nameAnswer, std::nullopt));
        }
    });
}

// Stored lines start out empty and every line has a prefix, so the first call prints all three
// lines. After that, a line is printed only when its text differs from the last one printed.
void LabScreens::reportLists()
{
    QStringList nearby;
    for (const Device& device : m_container.read(nearbyDevicesProvider).state().devices)
        nearby << endpoint(device.alias, device.ip, device.port);
    QStringList paired;
    for (const FavoriteDevice& record : m_container.read(favoriteDevicesProvider).state())
        paired << endpoint(record.alias, record.ip, record.port);
    QStringList rows;
    for (const QVariant& row : devicesTab()->rows())
        rows << row.toMap().value(QStringLiteral("name")).toString();
    // Each line whole in brackets, so a test can match the entire list.
    const auto report = [this](QString* last, const QString& line) {
        if (line != *last)
            m_say(*last = line);
    };
    report(&m_nearbyLine, QStringLiteral("NEARBY [%1]").arg(nearby.join(QStringLiteral(", "))));
    report(&m_pairedLine, QStringLiteral("PAIRED [%1]").arg(paired.join(QStringLiteral(", "))));
    report(&m_rowsLine, QStringLiteral("DEVICES TAB [%1]").arg(rows.join(QStringLiteral(", "))));
}

} // namespace couchwave
