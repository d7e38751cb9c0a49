#pragma once

namespace couchwave {

// Binds every provider whose factory joins layers (declared in its own layer by name only)
// to its factory in this layer. Start-up calls it before the container is made; so does
// every program that makes a container of its own (the test programs).
void bindAppProviders();

} // namespace couchwave
