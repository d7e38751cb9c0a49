#include "display_loss.h"

#include <QGuiApplication>

#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>

namespace couchwave {

namespace {

XIOErrorHandler g_qtHandler = nullptr;
std::thread::id g_loopThread;

int onDisplayLost(Display* display)
{
    // Qt's own logs the loss and ends the process with exit(1).
    if (std::this_thread::get_id() == g_loopThread && g_qtHandler)
        return g_qtHandler(display);
    // Another thread (the render thread, inside the GL driver) must not run the exit
    // handlers: the loop's thread may be running them too, or waiting for this thread's frame.
    // The quick exit runs only what was registered for it, the exit announcement among them.
    std::quick_exit(1);
}

} // namespace

void endOnDisplayLoss()
{
    g_loopThread = std::this_thread::get_id();
    if (qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        g_qtHandler = XSetIOErrorHandler(onDisplayLost);
}

} // namespace couchwave
