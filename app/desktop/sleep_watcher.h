#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace couchwave {

class SystemEvents;

// The system's sleep, wake and termination events, handed to one handler as "sleep",
// "woke_up" and "terminate_app". Sleep and wake come from logind's PrepareForSleep; while
// the handler of "sleep" runs, a delay lock holds the sleep back (logind bounds that wait
// itself). A system quit comes from the host through SystemEvents.
class SleepWatcher : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<void>(QString)>;

    SleepWatcher(Handler handler, SystemEvents& events, QDBusConnection systemBus = QDBusConnection::systemBus(),
        QObject* parent = nullptr);

    // Whether a delay lock is held now (for tests).
    bool holdsSleepDelay() const { return m_delay.isValid(); }

Q_SIGNALS:
    // The handler of an event finished.
    void handled(const QString& event);

private Q_SLOTS:
    void onPrepareForSleep(bool starting);

private:
    QCoro::Task<void> takeDelay();
    void runEvent(QString event);
    QCoro::Task<void> run(QString event);

    Handler m_handler;
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_delay;
};

} // namespace couchwave
