#pragma once

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/volume.h>

namespace couchwave {

// The entry points of libpulse that the output control calls. The library is opened on its
// first use rather than linked: linked, it and what it brings (libsndfile and its codecs,
// libsystemd, ...) would be loaded and relocated at every start, before the first window,
// for a sound server only a volume or mute command needs.
struct PulseLibrary
{
#define COUCHWAVE_PULSE_ENTRY(name) decltype(&::pa_##name) name = nullptr;
#include "pulse_library_entries.h"
#undef COUCHWAVE_PULSE_ENTRY
};

// The library, opened on the first call; null (on this and every later call) when it or one
// of its entry points cannot be found.
const PulseLibrary* pulseLibrary();

} // namespace couchwave
