#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace couchwave {

// What the home page starts once its first frame is on screen, and the server state it
// warns about. The running application provides the real services; without them (tests,
// or before the server exists) nothing is started and the server counts as running.
class AppServices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The post-start sequence for the home page `page`; it stops early when the page goes
    // away. Failures are shown as notices inside, never thrown.
    virtual QCoro::Task<void> startAppServices(QPointer<QObject> page) = 0;
    // Restarts the server from the settings; throws on failure.
    virtual QCoro::Task<void> restartServer() = 0;
    // A quick discovery scan; throws on failure.
    virtual QCoro::Task<void> quickScan() = 0;
    virtual bool serverRunning() const = 0;
    // The home page shows this tab now (HomeTab order).
    virtual void onTabSelected(int tab) { Q_UNUSED(tab) }

Q_SIGNALS:
    void serverStateChanged();
};

} // namespace couchwave
