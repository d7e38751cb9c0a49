#pragma once

#include "core/state_container.h"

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

    // The application's start-up with verbose logging; the container stays here until the
    // program ends. Throws when another instance runs with this configuration.
    QCoro::Task<StateContainer*> start();
    StateContainer* container() const { return m_container.get(); }

    // Runs `first` once the event loop turns, then the loop until the application exits.
    int exec(std::function<void()> first);

private:
    std::unique_ptr<QGuiApplication> m_application;
    // Released before the application, which its services need.
    std::unique_ptr<StateContainer> m_container;
};

// One answer line on stdout, flushed at once: the robot and the lab tests read them as they come.
void say(const QString& line);

} // namespace couchwave
