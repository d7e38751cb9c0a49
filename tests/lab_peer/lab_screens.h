#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace couchwave {

class DevicesTabModel;
class HomeModel;
class RootScope;
class SettingsPageModel;
class StateContainer;

// The application's view tree over a lab peer's container, its window hidden: the home page
// starts the services, and the peer changes its settings through the screens' own models,
// answering their dialogs as a user would. It approves every pairing request it is asked.
class LabScreens : public QObject
{
    Q_OBJECT
public:
    // `say` prints one line; `container` must outlive this.
    LabScreens(StateContainer& container, std::function<void(const QString&)> say);
    ~LabScreens() override;

    // Loads the view tree; false when it cannot be shown.
    bool start();
    // Completes once the home page has started the services.
    QCoro::Task<void> servicesStarted();

    // The port field of the network dialog (from the settings tab) set to `port`, then "OK".
    QCoro::Task<void> changePort(int port);
    // The devices tab's rename, answered with `name`.
    QCoro::Task<void> rename(QString name);
    // Asks the nearby device with this fingerprint to pair, without the confirmation.
    QCoro::Task<void> pair(QString fingerprint);

private:
    DevicesTabModel* devicesTab() const;
    void onRouteOpened(QObject* item);
    // Prints the nearby list, the paired records and the devices tab's rows as they change.
    void reportLists();

    StateContainer& m_container;
    std::function<void(const QString&)> m_say;
    std::unique_ptr<RootScope> m_root;
    QPointer<HomeModel> m_home;
    // What the next dialog is answered with.
    std::optional<int> m_portAnswer;
    std::optional<QString> m_nameAnswer;
    QString m_nearbyLine;
    QString m_pairedLine;
    QString m_rowsLine;
};

} // namespace couchwave
