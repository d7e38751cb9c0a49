/*
 * Trims the C library's heap so its free memory returns to the system.
 */
#include "core/free_heap.h"

#include <malloc.h>

namespace couchwave {

void releaseFreeHeap()
{
    ::malloc_trim(0);
}

} // namespace couchwave
