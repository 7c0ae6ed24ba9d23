#pragma once

// Gives the memory the allocator holds free back to the system. The scan's worker threads
// each allocate from their own pool of the allocator, so what one stage frees on them stays
// resident, out of reach of the next stage's threads, unless it is handed back. Costs a few
// milliseconds over a scan's heap; call it between stages, not per item.
void returnFreeMemoryToSystem();
// The same on a later turn of the main thread's event loop, a turn of its own: a heap that a
// large result or removal left full of free room takes the allocator several milliseconds to
// walk, which the turn that let it go does not wait for. Not on another thread: the walk
// holds each pool's lock, and the main thread waited on it for a tenth of a second on a
// loaded machine.
void returnFreeMemoryToSystemSoon();

// Lets the allocator keep at most one pool for every two processors instead of its default
// of eight per processor. A scan runs two dozen threads (walkers, two pools of digest and
// bookkeeping workers, serial queues); each that allocates would otherwise get a pool of its
// own, and every pool keeps its own free room and its own partly used pages resident, about
// 1.5 MiB over a scan of a system's folders. Threads beyond that share pools; the per-thread
// caches in front of them keep the sharing cheap. Also keeps large blocks (128 KiB and more)
// mapped apart, each handed back as it is freed: by default the allocator raises that limit
// past every large block freed, and the blocks after it (read buffers, hash tables) come from
// the pools and leave free room there that the result's small objects only partly fill,
// resident to the end (about 2 MiB at the peak of a scan of a million files). Call it first
// in main, before any thread starts.
void limitAllocatorPools();
