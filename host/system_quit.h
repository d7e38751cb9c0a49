#pragma once

#include "core/system_events.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace couchwave {

// Turns a system quit into the App's orderly exit: SIGTERM (and SIGINT) through a self-pipe,
// and logind's PrepareForShutdown on the system bus when there is one. The quit is handed
// to the App as "terminate_app"; finished() follows the App's "terminateWindow", or the
// bounded wait, or comes at once when nothing in the App handles a quit.
class SystemQuit : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultAnswerWaitMs = 3'000;

    explicit SystemQuit(SystemEvents& events, QDBusConnection systemBus, int answerWaitMs = kDefaultAnswerWaitMs,
        QObject* parent = nullptr);
    // Restores the default signal dispositions.
    ~SystemQuit() override;

    bool isQuitting() const { return m_quitting; }

    // What a signal or logind starts; a second request while one runs is ignored.
    void requestQuit();

Q_SIGNALS:
    void finished();

private Q_SLOTS:
    void onPrepareForShutdown(bool starting);

private:
    void installSignalHandlers();
    void takeShutdownDelay();
    void finish();

    SystemEvents& m_events;
    QDBusConnection m_systemBus;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    QTimer m_answerWait;
    // logind waits for our exit announcement while we hold this delay lock.
    QDBusUnixFileDescriptor m_shutdownDelay;
    bool m_quitting = false;
    bool m_finished = false;
};

} // namespace couchwave
