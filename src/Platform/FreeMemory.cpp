#include "Platform/FreeMemory.h"

#include "Platform/Dispatch.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

void returnFreeMemoryToSystem() {
    // Not only the top of each pool: glibc also releases the whole free pages inside them.
    ::malloc_trim(0);
}

void returnFreeMemoryToSystemSoon() {
    Dispatch::mainQueue().async([] { returnFreeMemoryToSystem(); });
}

void limitAllocatorPools() {
    // Two at least: a single pool for every thread would make them all wait on one lock. Half the
    // processors measured as fast as the default on a scan of a system's folders; a quarter
    // was a tenth slower.
    const int processors = int(std::thread::hardware_concurrency());
    ::mallopt(M_ARENA_MAX, std::max(2, processors / 2));
    // The allocator's own starting limit, held there.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}
