#include "pulse_library.h"

#include <QLoggingCategory>

#include <array>
#include <optional>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcPulseLibrary, "PulseAudio")

namespace couchwave {

namespace {

// The sonames of the packages' runtime libraries, the ones a link against them records.
constexpr std::array<const char*, 2> kLibraries{"libpulse.so.0", "libpulse-mainloop-glib.so.0"};

void* findEntry(const std::array<void*, 2>& handles, const char* name)
{
    for (void* handle : handles) {
        if (void* entry = ::dlsym(handle, name))
            return entry;
    }
    return nullptr;
}

// Once opened, the libraries stay for the life of the process, as a link would keep them.
std::optional<PulseLibrary> openLibrary()
{
    std::array<void*, 2> handles{};
    for (std::size_t i = 0; i < handles.size(); ++i) {
        handles[i] = ::dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            qCWarning(lcPulseLibrary) << "The sound server's library cannot be loaded:" << ::dlerror();
            return std::nullopt;
        }
    }
    PulseLibrary library;
    bool whole = true;
#define COUCHWAVE_PULSE_ENTRY(name)                                                                \
    library.name = reinterpret_cast<decltype(library.name)>(findEntry(handles, "pa_" #name));     \
    if (!library.name) {                                                                           \
        qCWarning(lcPulseLibrary) << "The sound server's library has no" << "pa_" #name;          \
        whole = false;                                                                             \
    }
#include "pulse_library_entries.h"
#undef COUCHWAVE_PULSE_ENTRY
    if (!whole)
        return std::nullopt;
    return library;
}

} // namespace

const PulseLibrary* pulseLibrary()
{
    static const std::optional<PulseLibrary> library = openLibrary();
    return library ? &*library : nullptr;
}

} // namespace couchwave
