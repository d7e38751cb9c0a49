#pragma once

namespace couchwave {

// Gives the heap's free pages back to the system. The C library keeps what a burst of work
// (a start-up, a scene's release, a round of TLS handshakes) leaves free, and a tray
// application that runs all day would otherwise hold the largest such burst for good.
void releaseFreeHeap();

} // namespace couchwave
