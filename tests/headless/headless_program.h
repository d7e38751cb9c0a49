#pragma once

#include "core/clock.h"
#include "core/platform_channel.h"
#include "core/state_container.h"
#include "core/system_events.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QString>

#include <functional>
#include <memory>

namespace couchwave {

// What the windowless test programs (the lab peer, the command sender) share: the offscreen
// application, the configuration's state container made by the application's own start-up,
// and the lines they answer with on stdout.
class HeadlessProgram
{
public:
    // Picks the offscreen platform unless one is given, so no display is needed.
    HeadlessProgram(int& argc, char** argv);

    QGuiApplication& application() { return *m_application; }

    // The container that the start-up made, once it has; null before.
    StateContainer* container() const { return m_container.get(); }

    // Once the event loop turns: the application's start-up with verbose logging, then `work`
    // on its container, which stays here until the program ends. Runs the loop until the
    // application exits (the sender exits once it has sent, the peer when told to leave). A
    // start-up that fails (another instance runs with this configuration) or a `work` that
    // throws prints "FAILED {reason}" and ends the program with 1.
    using Work = std::function<QCoro::Task<void>(StateContainer&)>;
    int exec(Work work);

private:
    QCoro::Task<void> run(Work work);

    std::unique_ptr<QGuiApplication> m_application;
    // What the host program would lend: a channel without a handler, events nobody raises.
    SystemClock m_clock;
    PlatformChannel m_channel;
    SystemEvents m_events;
    // Released before the application, which its services need.
    std::unique_ptr<StateContainer> m_container;
};

// One answer line on stdout, flushed at once: the robot and the lab tests read them as they come.
void say(const QString& line);

} // namespace couchwave
