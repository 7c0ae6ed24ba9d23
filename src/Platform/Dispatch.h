#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// Queues in the manner the rest of the engine expects of them: a main queue that runs work
// on the Qt event loop of the main thread, labelled serial queues that run one block at a
// time in order, a global concurrent queue, groups that can be waited for, and delayed work.
namespace Dispatch {

using Work = std::function<void()>;

class Queue {
public:
    virtual ~Queue() = default;
    // Runs `work` later on this queue; returns at once.
    virtual void async(Work work) = 0;
    // Runs `work` on this queue and returns when it has run. Never call it for a serial
    // queue from that queue's own thread (it would wait for itself), nor for the main queue
    // from the main thread: there `work` runs at once.
    virtual void sync(Work work);
    virtual QString label() const = 0;
};

// The main thread's queue: work is posted into the Qt event loop of the application object
// and runs in posting order. Needs a QCoreApplication; work posted before the loop runs
// waits for it.
Queue& mainQueue();

// True on the thread of the application object.
bool isMainThread();

// The global concurrent queue of default priority: work runs on a shared pool of threads,
// several blocks at once, in no guaranteed order.
Queue& globalQueue();
// Ends the global queue's threads that wait for work (see ThreadPool::endIdleThreads).
void endIdleGlobalThreads();

// Waits until no block is waiting or running on the global queue, any serial queue or any
// thread pool of the process; on the main thread it runs the main queue and the event loop
// meanwhile (and counts main-queue work too). Answers false when `timeoutMs` (negative: for
// ever) passed first. The application and the tests call it before they end, so no worker
// still runs while the process tears down its statics.
bool waitUntilIdle(int timeoutMs = -1);

// A serial queue with its own worker thread: blocks run one at a time, in the order they
// were added, never overlapping. The queue may be destroyed from any thread, its own
// included; blocks already added still run before its thread ends.
class SerialQueue final : public Queue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Work work) override;
    void sync(Work work) override;
    QString label() const override { return m_label; }
    // True when called from a block that this queue is running.
    bool isCurrent() const;

private:
    struct State;
    QString m_label;
    std::shared_ptr<State> m_state;
};

// A count of outstanding work. wait() blocks until the count is back at zero; notify()
// runs a block on a queue once it is.
class DispatchGroup final {
public:
    DispatchGroup();
    void enter();
    void leave();
    // Waits until every entered piece of work has left. Answers false when `timeoutMs`
    // (negative: for ever) passed first.
    bool wait(int timeoutMs = -1);
    // Runs `work` on `queue` as soon as the group is empty (at once when it already is).
    void notify(Queue& queue, Work work);
    // Runs `work` on `queue` inside the group.
    void async(Queue& queue, Work work);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Lets go of `values` on the main thread over later turns of its event loop, `perTurn` at a
// time from the back: for the last references to many objects of a result (thousands of
// groups and their copies) whose release together would hold the interface. Nothing is let
// go before this returns, however few the values. Any thread.
template <typename T>
void releaseOnMainInSteps(std::vector<T>&& values, std::size_t perTurn = 4096) {
    if (values.empty())
        return;
    auto held = std::make_shared<std::vector<T>>(std::move(values));
    struct Step {
        std::shared_ptr<std::vector<T>> held;
        std::size_t perTurn;
        void operator()() const {
            const std::size_t keep = held->size() - std::min(held->size(), perTurn);
            held->erase(held->begin() + std::ptrdiff_t(keep), held->end());
            if (keep == 0)
                std::vector<T>().swap(*held);
            else
                mainQueue().async(Step{held, perTurn});
        }
    };
    mainQueue().async(Step{std::move(held), std::max<std::size_t>(1, perTurn)});
}

// Long work of the main thread cut into short steps, so the interface stays responsive
// however large the model it walks. Jobs run one after the other in the order they were
// added; a job is a step called again and again until it answers false. Steps run back to
// back until a turn has used its budget, then the event loop turns (input, timers,
// painting) before the next turn. A job added from a step runs after the jobs before it.
// Main thread only. Jobs still waiting when the object is destroyed never run.
class SlicedMainWork final {
public:
    // Does a little of the job; false once the job is complete.
    using Step = std::function<bool()>;

    explicit SlicedMainWork(std::chrono::milliseconds budget = std::chrono::milliseconds(8));
    ~SlicedMainWork();
    SlicedMainWork(const SlicedMainWork&) = delete;
    SlicedMainWork& operator=(const SlicedMainWork&) = delete;

    void add(Step step);
    // A job done in one go.
    void addOnce(Work work);
    // No job waiting or under way.
    bool isIdle() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Runs `work(i)` for every `i` below `count` and returns once all have run: the calling
// thread takes them in turn, and up to `helpers` blocks of the global queue take them too,
// each the next one not taken yet. The caller never waits for a helper to start (a helper
// that starts after the last one was taken touches nothing), only for those under way, so it
// may be called while the global queue is busy. For read-only passes over a large result on
// the main thread's behalf: nothing changes the result while the main thread waits here.
void apply(std::size_t count, const std::function<void(std::size_t)>& work, int helpers = 3);
// The same over `total` items in slices of `slice` (the last one shorter): `work(begin, end)`
// for each slice.
void applyInSlices(std::size_t total, std::size_t slice,
                   const std::function<void(std::size_t begin, std::size_t end)>& work,
                   int helpers = 3);

// Asks for the memory of the reference count behind `pointer`, without waiting for it: taking
// or letting go of a count is an atomic step that waits for every read before it, so a pass
// over many scattered counts asks a few entries ahead. An object made by make_shared (the
// result's are) has its count just before it; for any other the prefetch is a harmless miss.
template <typename T>
void prefetchSharedCount(const std::shared_ptr<T>& pointer) {
    if (pointer)
        __builtin_prefetch(reinterpret_cast<const char*>(pointer.get()) - sizeof(void*), 1);
}
template <typename T>
void prefetchSharedCount(const T&) {}

// A copy of `source` taken in slices as applyInSlices takes them, in the same order: for a
// large list of shared pointers copied on the main thread's behalf, whose reference counts
// lie scattered in memory (asked for a few entries ahead). Nothing may change `source`
// meanwhile.
template <typename T>
std::vector<T> copyInSlices(const std::vector<T>& source, std::size_t slice = 8192) {
    std::vector<T> copy(source.size());
    applyInSlices(source.size(), slice, [&](std::size_t begin, std::size_t end) {
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kAhead < end)
                prefetchSharedCount(source[i + kAhead]);
            copy[i] = source[i];
        }
    });
    return copy;
}

// Sorts `items` by `less` as std::stable_sort does (equal items keep their order), on the
// calling thread with up to `helpers` blocks of the global queue, as applyInSlices shares
// its slices: runs of `slice` items are sorted apart, then merged two by two, round after
// round, each merge cut into pieces of about `slice` items whose bounds a binary search
// finds (so that the last rounds, one or two long merges, are shared too). `less` is called
// from several threads at once: it may only read, and nothing may change what it reads
// meanwhile.
template <typename T, typename Less>
void stableSortInSlices(std::vector<T>& items, Less less, std::size_t slice = 4096,
                        int helpers = 3) {
    const std::size_t total = items.size();
    slice = std::max<std::size_t>(slice, 2);
    if (total <= slice) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    applyInSlices(
        total, slice,
        [&](std::size_t begin, std::size_t end) {
            std::stable_sort(items.begin() + std::ptrdiff_t(begin),
                             items.begin() + std::ptrdiff_t(end), less);
        },
        helpers);
    std::vector<T> other(total);
    std::vector<T>* from = &items;
    std::vector<T>* to = &other;
    for (std::size_t width = slice; width < total; width *= 2) {
        // The pieces of this round: each merge of two neighbouring runs [begin, middle) and
        // [middle, end) gives its output in pieces of `slice` items (a lone last run is
        // copied as one piece).
        const std::size_t merges = (total + 2 * width - 1) / (2 * width);
        const std::size_t piecesPerMerge = (2 * width + slice - 1) / slice;
        apply(
            merges * piecesPerMerge,
            [&, width](std::size_t piece) {
                const std::size_t begin = (piece / piecesPerMerge) * 2 * width;
                const std::size_t middle = std::min(total, begin + width);
                const std::size_t end = std::min(total, begin + 2 * width);
                const std::size_t outBegin = begin + (piece % piecesPerMerge) * slice;
                if (outBegin >= end)
                    return;
                const std::size_t outEnd = std::min(end, outBegin + slice);
                const T* a = from->data() + begin;
                const T* b = from->data() + middle;
                const std::size_t na = middle - begin;
                const std::size_t nb = end - middle;
                // How many of the first d items of the stable merge come from the first run:
                // a[i] is among them unless b holds d - i items that go before it (strictly
                // less: on a tie the first run's item goes first).
                const auto fromFirst = [&](std::size_t d) {
                    std::size_t lo = d > nb ? d - nb : 0;
                    std::size_t hi = std::min(d, na);
                    while (lo < hi) {
                        const std::size_t mid = lo + (hi - lo) / 2;
                        if (!less(b[d - mid - 1], a[mid]))
                            lo = mid + 1;
                        else
                            hi = mid;
                    }
                    return lo;
                };
                const std::size_t i0 = fromFirst(outBegin - begin);
                const std::size_t i1 = fromFirst(outEnd - begin);
                const std::size_t j0 = outBegin - begin - i0;
                const std::size_t j1 = outEnd - begin - i1;
                std::merge(std::make_move_iterator(from->begin() + std::ptrdiff_t(begin + i0)),
                           std::make_move_iterator(from->begin() + std::ptrdiff_t(begin + i1)),
                           std::make_move_iterator(from->begin() + std::ptrdiff_t(middle + j0)),
                           std::make_move_iterator(from->begin() + std::ptrdiff_t(middle + j1)),
                           to->begin() + std::ptrdiff_t(outBegin), less);
            },
            helpers);
        std::swap(from, to);
    }
    if (from != &items)
        items.swap(*from);
}

// Runs `work` on `queue` after `ms` milliseconds. The delay is kept by a timer on the main
// thread's event loop, so it needs a running QCoreApplication.
void after(int ms, Queue& queue, Work work);

} // namespace Dispatch
