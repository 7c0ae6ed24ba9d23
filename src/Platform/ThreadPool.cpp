#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

struct ThreadPool::State {
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable changed; // work done or a thread ended
    std::deque<std::function<void()>> pending;
    int maxThreads = 1;
    int threads = 0;  // threads alive
    int idle = 0;     // threads waiting for work
    int active = 0;   // blocks running
    int setAside = 0; // running blocks that no longer count towards the maximum
    int toEnd = 0;    // idle threads asked to end (endIdleThreads)
    bool closing = false;
    std::chrono::milliseconds expiry{10000};
};

namespace {

// Blocks waiting or running in every pool and serial queue of the process.
std::atomic<int> g_outstandingBlocks{0};

void workerLoop(const std::shared_ptr<ThreadPool::State>& state);

// Starts threads while there is waiting work that no idle thread will take. Mutex held.
void growLocked(const std::shared_ptr<ThreadPool::State>& state) {
    while (
        state
            ->threads<state->maxThreads + state->setAside&& static_cast<int>(state->pending.size())>
                state->idle) {
        ++state->threads;
        ++state->idle; // counts as idle until it takes its first block
        std::thread([state] { workerLoop(state); }).detach();
    }
}

// The pool whose worker the calling thread is, if any.
thread_local const ThreadPool::State* t_ownPool = nullptr;

void workerLoop(const std::shared_ptr<ThreadPool::State>& state) {
    // A new thread takes the name of the one that started it, which may be a serial queue's.
    pthread_setname_np(pthread_self(), "pool");
    t_ownPool = state.get();
    std::unique_lock lock(state->mutex);
    for (;;) {
        const bool gotWork = state->workAvailable.wait_for(lock, state->expiry, [&] {
            return state->closing || !state->pending.empty() || state->toEnd > 0;
        });
        const bool tooMany = state->threads > state->maxThreads + state->setAside;
        // Waiting work goes before an end that was asked for: the thread takes it instead.
        const bool asked = state->toEnd > 0 && state->pending.empty();
        if (!gotWork || state->pending.empty() || tooMany) {
            if (!gotWork || state->closing || tooMany || asked) {
                if (asked)
                    --state->toEnd;
                --state->idle;
                --state->threads;
                state->changed.notify_all();
                // A thread above the maximum that was woken for waiting work passes the
                // wake-up on, so the work never waits for another thread's expiry.
                if (!state->closing && !state->pending.empty()) {
                    state->workAvailable.notify_one();
                    growLocked(state);
                }
                return;
            }
            continue;
        }
        std::function<void()> work = std::move(state->pending.front());
        state->pending.pop_front();
        --state->idle;
        ++state->active;
        lock.unlock();
        work();
        work = nullptr; // captured state goes before the pool counts the block as done
        g_outstandingBlocks.fetch_sub(1);
        lock.lock();
        --state->active;
        ++state->idle;
        state->changed.notify_all();
    }
}

} // namespace

ThreadPool::ThreadPool(int maxThreadCount, int expiryMs) : m_state(std::make_shared<State>()) {
    m_state->maxThreads = std::max(1, maxThreadCount);
    m_state->expiry = std::chrono::milliseconds(std::max(1, expiryMs));
}

ThreadPool::~ThreadPool() {
    waitForDone();
    std::unique_lock lock(m_state->mutex);
    m_state->closing = true;
    m_state->workAvailable.notify_all();
    // Threads that end after this only touch the shared state, which they keep alive.
}

void ThreadPool::start(std::function<void()> work) {
    std::lock_guard lock(m_state->mutex);
    g_outstandingBlocks.fetch_add(1);
    m_state->pending.push_back(std::move(work));
    growLocked(m_state);
    m_state->workAvailable.notify_one();
}

void ThreadPool::endIdleThreads() {
    std::lock_guard lock(m_state->mutex);
    // Only those idle now: a thread that takes work meanwhile ends when it is idle again.
    m_state->toEnd = m_state->idle;
    m_state->workAvailable.notify_all();
}

int ThreadPool::threadCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->threads;
}

int ThreadPool::maxThreadCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->maxThreads;
}

void ThreadPool::setMaxThreadCount(int count) {
    std::lock_guard lock(m_state->mutex);
    m_state->maxThreads = std::max(1, count);
    growLocked(m_state);
}

void ThreadPool::waitForDone() {
    // Called from one of the pool's own blocks, the block itself is still running: waiting
    // for it would never end.
    const int self = t_ownPool == m_state.get() ? 1 : 0;
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock,
                          [&] { return m_state->pending.empty() && m_state->active <= self; });
}

void ThreadPool::setBlockAside() {
    std::lock_guard lock(m_state->mutex);
    ++m_state->setAside;
    growLocked(m_state);
}

void ThreadPool::endSetAside() {
    std::lock_guard lock(m_state->mutex);
    m_state->setAside = std::max(0, m_state->setAside - 1);
}

int ThreadPool::outstandingBlocksInProcess() {
    return g_outstandingBlocks.load();
}

void ThreadPool::addOutstandingBlocks(int delta) {
    g_outstandingBlocks.fetch_add(delta);
}
