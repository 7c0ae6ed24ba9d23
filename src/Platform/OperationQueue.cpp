#include "OperationQueue.h"

#include "ThreadPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

class BlockOperation final : public Operation {
public:
    explicit BlockOperation(std::function<void()> block) : m_block(std::move(block)) {}
    void main() override { m_block(); }

private:
    std::function<void()> m_block;
};

} // namespace

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
    mutable std::mutex mutex;
    std::condition_variable idle;
    QString name;
    int maxConcurrent = 1;
    int running = 0;  // runners submitted and not yet ended, but those set aside
    int starting = 0; // runners submitted that have not yet taken their first look
    int setAside = 0; // runners whose operation was cancelled while it ran
    std::deque<std::shared_ptr<Operation>> pending;
    std::vector<std::shared_ptr<Operation>> runningOperations;
    ThreadPool* pool = nullptr;
    std::unique_ptr<ThreadPool> ownPool;

    bool isIdle() const { return running == 0 && setAside == 0 && pending.empty(); }

    // Starts runners while there is work and room. Called with the mutex held.
    void startRunners() {
        while (running<maxConcurrent&& static_cast<int>(pending.size())> starting) {
            ++running;
            ++starting;
            if (ownPool && ownPool->maxThreadCount() < maxConcurrent)
                ownPool->setMaxThreadCount(maxConcurrent);
            pool->start([self = shared_from_this()] { self->runLoop(); });
        }
    }

    // Called with the mutex held.
    void cancelPending() {
        for (auto& operation : pending)
            operation->cancel();
    }

    // Called with the mutex held.
    void cancelAll() {
        cancelPending();
        for (auto& operation : runningOperations) {
            operation->cancel();
            if (operation->m_setAside)
                continue;
            // Its runner gives up its place now; it ends once the operation returns.
            operation->m_setAside = true;
            --running;
            ++setAside;
            pool->setBlockAside();
        }
        startRunners();
    }

    // One runner: takes operations until none is left, then ends.
    void runLoop() {
        std::unique_lock lock(mutex);
        --starting;
        for (;;) {
            while (!pending.empty() && pending.front()->isCancelled()) {
                pending.front()->m_finished.store(true);
                pending.pop_front();
            }
            if (pending.empty() || running > maxConcurrent) {
                --running;
                if (isIdle())
                    idle.notify_all();
                return;
            }
            std::shared_ptr<Operation> operation = std::move(pending.front());
            pending.pop_front();
            runningOperations.push_back(operation);
            lock.unlock();
            operation->main();
            operation->m_finished.store(true);
            lock.lock();
            std::erase(runningOperations, operation);
            if (operation->m_setAside) {
                // Its place went to others when it was cancelled.
                --setAside;
                pool->endSetAside();
                if (isIdle())
                    idle.notify_all();
                return;
            }
        }
    }
};

OperationQueue::OperationQueue(QString name, ThreadPool* pool)
    : m_state(std::make_shared<State>()) {
    m_state->name = std::move(name);
    if (pool) {
        m_state->pool = pool;
    } else {
        m_state->ownPool = std::make_unique<ThreadPool>(1, 5000);
        m_state->pool = m_state->ownPool.get();
    }
}

OperationQueue::~OperationQueue() {
    {
        std::unique_lock lock(m_state->mutex);
        m_state->cancelPending();
        // Threads of its own end with the queue, so it waits for every runner; on a shared
        // pool for the operations running but not for those set aside.
        const bool own = m_state->ownPool != nullptr;
        m_state->idle.wait(lock, [&] {
            return m_state->pending.empty() && m_state->running == 0 &&
                   (!own || m_state->setAside == 0);
        });
    }
    // The last runner may still hold the state for a moment after it ended. The own pool is
    // ended here, on the owner's thread, and not with the state: a pool thread letting go of
    // the state would otherwise wait for its own pool, that is for itself.
    std::unique_ptr<ThreadPool> ownPool;
    {
        std::lock_guard lock(m_state->mutex);
        ownPool = std::move(m_state->ownPool);
    }
}

QString OperationQueue::name() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->name;
}

void OperationQueue::setName(const QString& name) {
    std::lock_guard lock(m_state->mutex);
    m_state->name = name;
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::lock_guard lock(m_state->mutex);
    m_state->maxConcurrent = std::max(1, count);
    m_state->startRunners();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation)
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->pending.push_back(std::move(operation));
    m_state->startRunners();
}

void OperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(m_state->mutex);
    m_state->cancelAll();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return m_state->isIdle(); });
}

bool OperationQueue::waitUntilAllOperationsAreFinishedFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_state->mutex);
    return m_state->idle.wait_for(lock, timeout, [this] { return m_state->isIdle(); });
}

int OperationQueue::operationCount() const {
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->pending.size()) + m_state->running + m_state->setAside;
}
