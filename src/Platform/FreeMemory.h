#pragma once

// Gives the memory the allocator holds free back to the system. The scan's worker threads
// each allocate from their own pool of the allocator, so what one stage frees on them stays
// resident, out of reach of the next stage's threads, unless it is handed back. Costs a few
// milliseconds over a scan's heap; call it between stages, not per item.
void returnFreeMemoryToSystem();

// Lets the allocator keep at most one pool for every two processors instead of its default
// of eight per processor. A scan runs two dozen threads (walkers, two pools of digest and
// bookkeeping workers, serial queues); each that allocates would otherwise get a pool of its
// own, and every pool keeps its own free room and its own partly used pages resident, about
// 1.5 MiB over a scan of a system's folders. Threads beyond that share pools; the per-thread
// caches in front of them keep the sharing cheap. Call it first in main, before any thread
// starts.
void limitAllocatorPools();
