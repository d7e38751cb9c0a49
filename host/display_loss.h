#pragma once

namespace couchwave {

// When the X server goes away, Qt ends the process with exit(1) from whichever thread first
// meets the broken connection: the loop's thread (xcb), or the render thread (Xlib, inside
// the GL driver). From the render thread, the exit handlers race the loop's own exit (two
// exits at once crash in them), and the loop may be waiting for a frame that never comes.
// So there the process ends by quick_exit, which runs only what was registered for it (the
// App's exit announcement, AppExit::watchProcessEnd); the loop's thread keeps Qt's way.
// Call once on the loop's thread, after the QApplication exists (Qt installs its own handler
// while it connects to the display, and this one hands over to it). Does nothing off X11.
void endOnDisplayLoss();

} // namespace couchwave
