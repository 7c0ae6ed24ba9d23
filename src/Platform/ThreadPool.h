#pragma once

#include <functional>
#include <memory>

// A pool of worker threads made on demand up to a maximum; idle threads end after a while.
// Built on the standard library's threads and locks (not QThreadPool) so that every
// hand-off between threads is visible to ThreadSanitizer.
class ThreadPool final {
public:
    explicit ThreadPool(int maxThreadCount, int expiryMs = 10000);
    // Waits for every started block, then lets the threads end.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs `work` on a pool thread as soon as one is free, in starting order.
    void start(std::function<void()> work);
    int maxThreadCount() const;
    // Values below 1 count as 1. Raising the maximum starts threads for waiting work.
    void setMaxThreadCount(int count);
    // Blocks until no block is waiting or running (but the calling one, when a block of this
    // pool calls it).
    void waitForDone();
    // A running block that nobody waits for any more and that may stay blocked for long (a
    // read on a disk that stopped answering, in work that was cancelled) stops counting
    // towards the maximum: the pool may start one more thread for the work that follows.
    // Each call is paired with one endSetAside() once that block has ended. Any thread.
    void setBlockAside();
    void endSetAside();
    // Ends the threads now waiting for work, with what each kept from its last blocks (its
    // thread's buffers, the stack it touched); threads start again as work comes. For the
    // start of a long task, when the threads left idle by the one before would otherwise
    // hold that until they expire, beside the new task's own. Any thread.
    void endIdleThreads();
    // Threads alive, running a block or waiting for one.
    int threadCount() const;
    // Blocks waiting or running in all pools of the process together; 0 when every pool is
    // idle. A block counts until its captured state has been destroyed.
    static int outstandingBlocksInProcess();
    // For the platform's other queues (serial queues): their blocks count into the same
    // total, so that a hand-off from one kind of queue to the other never shows a gap.
    static void addOutstandingBlocks(int delta);

    struct State; // opaque; shared with the worker threads, which may outlive the pool

private:
    std::shared_ptr<State> m_state;
};
