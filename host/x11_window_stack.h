#pragma once

#include "x11_connection.h"

namespace couchwave {

// Whether our window is the frontmost normal window: viewable and not minimized, and the
// topmost normal client of the window manager's stacking order is it or another window of
// this process (a dialog, say). Docks, panels, windows kept above others, minimized windows
// and windows of other desktops are passed over. Without a stacking list the active window
// decides.
bool isWindowOnTop(const X11Connection& x11, XWindowId ours, qint64 ourPid);

} // namespace couchwave
