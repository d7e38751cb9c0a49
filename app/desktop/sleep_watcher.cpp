/*
 * Turns logind's PrepareForSleep signal and the host's terminate request into the named events
 * "sleep", "woke_up" and "terminate_app" for one coroutine handler. At construction it subscribes
 * to the signal and asks logind for a delay inhibitor, keeping the returned descriptor in m_delay;
 * while that descriptor is held, sleep waits. On "sleep" the handler runs first and only then is
 * the descriptor dropped, letting the system suspend. On wake a new delay is taken if none is
 * held. Each event runs detached, and the handled signal reports when its handler has ended.
 */
#include "desktop/sleep_watcher.h"

#include "core/detached_task.h"
#include "core/system_events.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <QPointer>

#include <QCoroDBus>

#include <exception>

Q_LOGGING_CATEGORY(lcSleep, "WindowWatcher")

namespace couchwave {
namespace {
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SleepWatcher::SleepWatcher(Handler handler, SystemEvents& events, QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_bus(std::move(systemBus))
{
    // The terminate event needs no bus, so it is connected even when the system bus is not.
    connect(&events, &SystemEvents::terminateApp, this, [this] { runEvent(QStringLiteral("terminate_app")); });
    if (m_bus.isConnected()) {
        m_bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
        // Taken at once so that the first sleep after start-up is already held back.
        runDetached(takeDelay(), lcSleep(), QStringLiteral("Taking the sleep delay failed:"));
    }
}

QCoro::Task<void> SleepWatcher::takeDelay()
{
    // Lets the coroutine tell whether the watcher was destroyed while it waited for the bus reply,
    // before it touches m_delay.
    QPointer<SleepWatcher> self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    // Inhibit's arguments are what, who, why and mode; the "delay" mode makes logind wait for the
    // lock's release rather than refusing sleep.
    call << QStringLiteral("sleep") << QStringLiteral("Couchwave")
         << QStringLiteral("Telling nearby devices that this one sleeps") << QStringLiteral("delay");
    QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    // An error reply, or one without the descriptor, leaves m_delay invalid, so the next wake
    // tries again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcSleep).noquote() << "No sleep delay:" << reply.errorMessage();
        co_return;
    }
    m_delay = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
}

void SleepWatcher::onPrepareForSleep(bool starting)
{
    // Here starting is true just before suspend and false after resume.
    if (starting) {
        runEvent(QStringLiteral("sleep"));
        return;
    }
    // Awake again: hold the next sleep back as well.
    if (!m_delay.isValid())
        runDetached(takeDelay(), lcSleep(), QStringLiteral("Taking the sleep delay failed:"));
    runEvent(QStringLiteral("woke_up"));
}

void SleepWatcher::runEvent(QString event)
{
    runDetached(run(event), lcSleep(), QStringLiteral("Handling the event \"") + event + QStringLiteral("\" failed:"));
}

QCoro::Task<void> SleepWatcher::run(QString event)
{
    QPointer<SleepWatcher> self(this);
    if (m_handler) {
        try {
            // A thrown failure is only logged, so the event still counts as handled and a "sleep"
            // still releases the delay afterwards.
            auto handling = m_handler(event);
            co_await handling;
        } catch (const std::exception& e) {
            qCWarning(lcSleep).noquote() << "Handling" << event << "failed:" << e.what();
        }
    }
    if (!self)
        co_return;
    // The system may sleep now.
    if (event == QLatin1String("sleep"))
        m_delay = QDBusUnixFileDescriptor();
    Q_EMIT handled(event);
}

} // namespace couchwave
