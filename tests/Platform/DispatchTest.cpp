/*
 * Tests for the dispatch primitives: serial queues, parallel apply and its slice helpers, groups,
 * the main queue and delayed work, sliced main-thread work, operation queues, the condition lock
 * and the thread pool. Each test drives the primitive from one or more threads and records what
 * ran, in what order, where, and how many ran at once, in atomics or in vectors. It then checks
 * those records after a join, a sync, a group or queue wait, or a condition polled through
 * TestSupport. Concurrency limits are checked through the peak/inside counter pattern, which
 * relies on waitUntilPeak to keep blocks inside long enough.
 */
#include "Platform/Dispatch.h"
#include "Platform/ConditionLock.h"
#include "Platform/OperationQueue.h"
#include "Platform/ThreadPool.h"
#include "TestSupport.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Dispatch;

namespace {

// Spins until `peak` has reached `wanted`, for at most five seconds (a queue that never
// lets that many run at once then shows in the peak).
void waitUntilPeak(const std::atomic<int>& peak, int wanted) {
    // The five-second cap keeps a queue whose limit is below `wanted` from hanging the test; the
    // caller's check on the peak then fails instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (peak.load() < wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

} // namespace

// Four producers each post 500 blocks tagged with their own rising index. FIFO order shows as each
// producer's indices arriving in order, and overlap shows through `inside`.
TEST(SerialQueue, KeepsOrderAndNeverOverlapsUnderConcurrentProducers) {
    SerialQueue queue("test.serial");
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 500;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::mutex seenMutex;
    std::vector<std::vector<int>> seen(kProducers);

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                queue.async([&, p, i] {
                    // fetch_add returns the old count, so any value other than zero means another
                    // block was still running.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    {
                        // The mutex keeps the vector writes free of data races even if blocks did
                        // overlap, so an overlap is reported through `overlapped` rather than as a
                        // crash.
                        std::lock_guard lock(seenMutex);
                        seen[p].push_back(i);
                    }
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto& t : producers)
        t.join();
    // The test relies on this empty sync returning only after every earlier async block has run;
    // only then are `seen` and `overlapped` read.
    queue.sync([] {});

    EXPECT_FALSE(overlapped.load());
    for (int p = 0; p < kProducers; ++p) {
        // The size is asserted first so the indexing below cannot run past a short vector.
        ASSERT_EQ(static_cast<int>(seen[p].size()), kPerProducer);
        for (int i = 0; i < kPerProducer; ++i)
            ASSERT_EQ(seen[p][i], i) << "producer " << p;
    }
}

TEST(SerialQueue, RunsPendingWorkBeforeItsThreadEnds) {
    std::atomic<int> ran{0};
    {
        // The queue goes out of scope with up to 100 blocks still pending.
        SerialQueue queue("test.drain");
        for (int i = 0; i < 100; ++i)
            queue.async([&] { ran.fetch_add(1); });
    }
    // The count is polled rather than read at once, so the test holds whether or not the
    // destructor itself waits for the pending blocks.
    ASSERT_TRUE(TestSupport::waitFor([&] { return ran.load() == 100; }));
}

// Every index runs exactly once and all have run when apply() returns, from the main thread
// and from a block of the global queue alike; the caller takes indices too, so a pass
// whose helpers are slow to start still ends. A single index never leaves the caller.
TEST(Apply, RunsEveryIndexOnceAndReturnsOnceAllHaveRun) {
    // Zero and one are the edge cases where no helper should be used, seven is a small pass, and
    // 2000 is large enough to spread across threads.
    for (const std::size_t count :
         {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(2000)}) {
        for (const bool onGlobalQueue : {false, true}) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> sawOtherThread{false};
            const auto pass = [&] {
                // `self` is taken inside the pass, so on the global queue it is the worker thread
                // running the pass, not the test's thread.
                const auto self = std::this_thread::get_id();
                apply(count, [&](std::size_t i) {
                    if (std::this_thread::get_id() != self)
                        sawOtherThread = true;
                    // Every 64th index sleeps 200 µs, which makes the work uneven across the
                    // threads taking indices.
                    if (i % 64 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    runs[i].fetch_add(1);
                });
                for (std::size_t i = 0; i < count; ++i) {
                    EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
                }
            };
            if (onGlobalQueue) {
                DispatchGroup group;
                group.async(globalQueue(), pass);
                // A pass that never ends fails here, after a bounded wait, instead of blocking the
                // suite.
                ASSERT_TRUE(group.wait(10000));
            } else {
                pass();
            }
            // Only counts of 0 and 1 are checked for staying on the caller; larger counts may or
            // may not use helpers.
            if (count < 2) {
                EXPECT_FALSE(sawOtherThread.load());
            }
        }
    }
}

// Slices cover every item once, the last one shorter, and an empty range runs nothing.
TEST(Apply, SlicesCoverEveryItemOnce) {
    // The totals are empty, exactly one slice, and 10001 = 2 × 4096 + 1809, which gives three
    // slices with a last one of 1809.
    for (const std::size_t total : {std::size_t(0), std::size_t(4096), std::size_t(10001)}) {
        std::vector<std::atomic<int>> runs(total);
        std::atomic<std::size_t> slices{0};
        applyInSlices(total, 4096, [&](std::size_t begin, std::size_t end) {
            EXPECT_LT(begin, end);
            EXPECT_LE(end - begin, 4096u);
            slices.fetch_add(1);
            for (std::size_t i = begin; i < end; ++i)
                runs[i].fetch_add(1);
        });
        // Ceiling division gives the expected slice count: (10001 + 4095) / 4096 = 3, 4096 gives
        // 1, and 0 gives 0.
        EXPECT_EQ(slices.load(), (total + 4095) / 4096);
        for (std::size_t i = 0; i < total; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "item " << i << " of " << total;
        }
    }
}

// A copy in slices holds exactly the source's pointers in the source's order, each one
// referenced once more, whether the count fills its last slice or not.
TEST(Apply, CopyInSlicesHoldsEveryPointerInOrder) {
    for (const std::size_t total :
         {std::size_t(0), std::size_t(1), std::size_t(24), std::size_t(1003)}) {
        std::vector<std::shared_ptr<int>> source;
        for (std::size_t i = 0; i < total; ++i)
            source.push_back(std::make_shared<int>(int(i)));
        // With slices of 8, a total of 24 fills three slices exactly, while 1003 = 125 × 8 + 3
        // leaves a last slice of 3.
        const std::vector<std::shared_ptr<int>> copy = copyInSlices(source, 8);
        ASSERT_EQ(copy.size(), total);
        for (std::size_t i = 0; i < total; ++i) {
            EXPECT_EQ(copy[i], source[i]) << "item " << i << " of " << total;
            // A count of two means one reference in the source and one in the copy, so no pointer
            // was dropped or copied an extra time.
            EXPECT_EQ(source[i].use_count(), 2) << "item " << i << " of " << total;
        }
    }
}

// A sort in slices gives exactly std::stable_sort's order, ties in their first order, for
// any length against the slice (shorter, equal, one more, many runs with a lone last one),
// with helpers or on the calling thread alone, and moves each item without copying it.
TEST(Apply, StableSortInSlicesKeepsStableSortsOrder) {
    struct Entry {
        int key = 0;
        std::size_t first = 0;
        // The unique_ptr makes Entry move-only, so the sort compiles only if it moves entries.
        std::unique_ptr<int> moved; // moves only
    };
    // A fixed seed makes any failing key pattern reproducible.
    std::mt19937 random(7);
    // Against a slice of 64, the totals 64 and 65 are the equal and one-more cases; 20011 with
    // small slices makes many runs with a lone last one.
    for (const std::size_t total : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(64),
                                    std::size_t(65), std::size_t(1000), std::size_t(20011)}) {
        for (const std::size_t slice : {std::size_t(2), std::size_t(3), std::size_t(64)}) {
            for (const int helpers : {0, 3}) {
                // Few distinct keys: long runs of ties cross the runs' and pieces' bounds.
                std::vector<Entry> entries(total);
                for (std::size_t i = 0; i < total; ++i)
                    entries[i] = {int(random() % 5), i, std::make_unique<int>(int(i))};
                std::vector<std::pair<int, std::size_t>> expected;
                for (const Entry& entry : entries)
                    expected.emplace_back(entry.key, entry.first);
                // This compares the pairs' `first`, which is the key, so it gives the same
                // descending order as the entries' comparator.
                const auto descending = [](const auto& a, const auto& b) {
                    return a.first > b.first;
                };
                // The reference order comes from std::stable_sort over (key, original index)
                // pairs, so ties keep their original index order.
                std::stable_sort(expected.begin(), expected.end(), descending);
                stableSortInSlices(
                    entries, [](const Entry& a, const Entry& b) { return a.key > b.key; }, slice,
                    helpers);
                ASSERT_EQ(entries.size(), total);
                for (std::size_t i = 0; i < total; ++i) {
                    ASSERT_EQ(entries[i].key, expected[i].first)
                        << i << " of " << total << ", slice " << slice << ", helpers " << helpers;
                    ASSERT_EQ(entries[i].first, expected[i].second)
                        << i << " of " << total << ", slice " << slice << ", helpers " << helpers;
                    // The payload must be non-null and still match `first`, which shows each
                    // entry's owned value travelled with it.
                    ASSERT_TRUE(entries[i].moved && *entries[i].moved == int(entries[i].first));
                }
            }
        }
    }
}

TEST(DispatchGroup, WaitTimesOutThenSucceeds) {
    DispatchGroup group;
    std::atomic<bool> release{false};
    // The block spins until released, so the group stays non-empty for the first wait.
    group.async(globalQueue(), [&] {
        while (!release.load())
            QThread::msleep(1);
    });
    // The first wait must time out while the block is held, and the second must succeed once it is
    // released.
    EXPECT_FALSE(group.wait(50));
    release = true;
    EXPECT_TRUE(group.wait(5000));
}

TEST(DispatchGroup, NotifyRunsOnceTheGroupIsEmpty) {
    DispatchGroup group;
    std::atomic<int> finished{0};
    bool notified = false;
    for (int i = 0; i < 8; ++i)
        group.async(globalQueue(), [&] { finished.fetch_add(1); });
    // The notify block checks that all eight blocks have finished before it runs, and that it runs
    // on the main thread.
    group.notify(mainQueue(), [&] {
        EXPECT_EQ(finished.load(), 8);
        EXPECT_TRUE(isMainThread());
        notified = true;
    });
    ASSERT_TRUE(TestSupport::waitFor([&] { return notified; }));
}

TEST(MainQueue, MainAndDelayedWorkRunOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::atomic<bool> fromWorker{false};
    // The worker posts blocks 1 and 2 at once and block 4 with a 30 delay. The test thread then
    // posts block 3 with a 10 delay, so the shorter delay puts 3 before 4.
    std::thread worker([&] {
        mainQueue().async([&] {
            EXPECT_TRUE(isMainThread());
            order.push_back(1);
        });
        mainQueue().async([&] {
            EXPECT_TRUE(isMainThread());
            order.push_back(2);
        });
        after(30, mainQueue(), [&] {
            EXPECT_TRUE(isMainThread());
            order.push_back(4);
        });
        fromWorker = true;
    });
    // Joining first makes the worker's posts come before block 3 is scheduled.
    worker.join();
    after(10, mainQueue(), [&] {
        EXPECT_TRUE(isMainThread());
        order.push_back(3);
    });
    ASSERT_TRUE(TestSupport::waitFor([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainQueue, DelayedWorkOnASerialQueueRunsThere) {
    SerialQueue queue("test.after");
    std::atomic<bool> ran{false};
    // Delayed work aimed at a serial queue must run with that queue current.
    after(5, queue, [&] {
        EXPECT_TRUE(queue.isCurrent());
        ran = true;
    });
    ASSERT_TRUE(TestSupport::waitFor([&] { return ran.load(); }));
}

TEST(SlicedMainWork, RunsJobsInOrderAndLetsTheEventLoopTurnBetweenTurns) {
    SlicedMainWork work(std::chrono::milliseconds(8));
    std::vector<std::string> order;
    int steps = 0;
    // Each step of the first job takes 3 ms, so 20 of them need several turns.
    work.add([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // Only the first step leaves a mark; the other steps push empty strings, which are erased
        // before the order is compared.
        order.push_back(steps == 0 ? "first" : "");
        // At the second step, a new job is queued behind "second". The expected order shows added
        // jobs go to the back, and the running job keeps its place until it returns false.
        if (steps == 1)
            work.addOnce([&] { order.push_back("added from a step"); });
        // Returning true asks for another step, so the job runs exactly 20 times.
        return ++steps < 20;
    });
    work.addOnce([&] { order.push_back("second"); });
    EXPECT_FALSE(work.isIdle());
    // Nothing runs inside add().
    EXPECT_EQ(steps, 0);
    bool timerFired = false;
    int stepsWhenTimerFired = -1;
    // Twenty steps of 3 ms, 60 ms in all, exceed the 8 ms budget. A zero-delay timer firing before
    // the last step shows the event loop turned between turns.
    QTimer::singleShot(0, [&] {
        timerFired = true;
        stepsWhenTimerFired = steps;
    });
    ASSERT_TRUE(TestSupport::waitFor([&] { return work.isIdle(); }));
    EXPECT_EQ(steps, 20);
    ASSERT_TRUE(timerFired);
    EXPECT_LT(stepsWhenTimerFired, 20);
    order.erase(std::remove(order.begin(), order.end(), std::string()), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "added from a step"}));

    // A step that turns the event loop itself (a modal wait) still holds back the jobs
    // after it.
    order.clear();
    // The job queued from inside the spinning step must wait behind "next", even though the event
    // loop turns during the spin.
    work.addOnce([&] {
        work.addOnce([&] { order.push_back("added while spinning"); });
        TestSupport::spinFor(30);
        order.push_back("spinning step");
    });
    work.addOnce([&] { order.push_back("next"); });
    ASSERT_TRUE(TestSupport::waitFor([&] { return work.isIdle(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"spinning step", "next", "added while spinning"}));
}

TEST(SlicedMainWork, AJobMayEndTheLifeOfItsOwnerAndWaitingJobsThenNeverRun) {
    auto work = std::make_unique<SlicedMainWork>();
    bool stepRanOn = false;
    bool laterRan = false;
    // This step destroys its own owner and then carries on. The job queued behind it must never
    // run.
    work->addOnce([&] {
        work.reset();
        stepRanOn = true;
    });
    work->addOnce([&] { laterRan = true; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return stepRanOn; }));
    // The 30 ms spin gives the later job a chance to run if it were going to.
    TestSupport::spinFor(30);
    EXPECT_FALSE(laterRan);

    auto dropped = std::make_unique<SlicedMainWork>();
    bool ran = false;
    dropped->addOnce([&] { ran = true; });
    // Dropping the work before any turn happens means its queued job never runs.
    dropped.reset();
    TestSupport::spinFor(30);
    EXPECT_FALSE(ran);
}

// The running operation learns of the cancel too, and no longer holds the queue's place
// nor its pool's thread: what is added later runs at once beside it, on a queue of its own
// threads and on a shared pool alike.
TEST(OperationQueue, ACancelReachesTheRunningOperationWhichStepsAside) {
    // The shared pool has one thread, so later work can run beside the stuck operation only if the
    // stuck one gives up its thread.
    ThreadPool shared(1);
    for (ThreadPool* pool : {static_cast<ThreadPool*>(nullptr), &shared}) {
        SCOPED_TRACE(pool ? "shared pool" : "own threads");
        OperationQueue queue("test.cancel.running", pool);
        // With a limit of one, the later block could only run at once if the cancel freed the
        // running operation's place.
        queue.setMaxConcurrentOperationCount(1);
        std::atomic<bool> release{false};
        class Stuck final : public Operation {
        public:
            explicit Stuck(std::atomic<bool>& release) : m_release(release) {}
            void main() override {
                started = true;
                while (!m_release.load())
                    QThread::msleep(1);
                // The cancel flag is read only after release, so it records whether the cancel
                // reached an operation that was already running.
                sawCancel = isCancelled();
            }
            std::atomic<bool> started{false};
            std::atomic<bool> sawCancel{false};

        private:
            std::atomic<bool>& m_release;
        };
        auto first = std::make_shared<Stuck>(release);
        queue.addOperation(first);
        // Waiting for the start makes the cancel hit a running operation rather than drop a queued
        // one.
        ASSERT_TRUE(TestSupport::waitFor([&] { return first->started.load(); }));
        queue.cancelAllOperations();
        std::atomic<bool> laterRan{false};
        queue.addOperationWithBlock([&] { laterRan = true; });
        EXPECT_TRUE(TestSupport::waitFor([&] { return laterRan.load(); }, 3000));
        // The stuck operation still runs, so a short wait for the whole queue must fail, and it is
        // still counted below.
        EXPECT_FALSE(queue.waitUntilAllOperationsAreFinishedFor(std::chrono::milliseconds(20)));
        EXPECT_EQ(queue.operationCount(), 1);
        release = true;
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_TRUE(first->sawCancel.load());
        EXPECT_EQ(queue.operationCount(), 0);
    }
}

TEST(OperationQueue, CancelAllDropsOperationsThatHaveNotStarted) {
    OperationQueue queue("test.operations");
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> release{false};
    std::atomic<bool> firstStarted{false};
    std::atomic<int> ran{0};
    // The first block holds the single slot while five more queue behind it; the cancel drops
    // those five, leaving only the first to count.
    queue.addOperationWithBlock([&] {
        firstStarted = true;
        while (!release.load())
            QThread::msleep(1);
        ran.fetch_add(1);
    });
    for (int i = 0; i < 5; ++i)
        queue.addOperationWithBlock([&] { ran.fetch_add(1); });
    ASSERT_TRUE(TestSupport::waitFor([&] { return firstStarted.load(); }));
    queue.cancelAllOperations();
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, RunsAtMostTheMaximumAtOnce) {
    OperationQueue queue("test.limit");
    queue.setMaxConcurrentOperationCount(3);
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    for (int i = 0; i < 24; ++i) {
        queue.addOperationWithBlock([&] {
            const int now = inside.fetch_add(1) + 1;
            int seen = peak.load();
            // The compare-exchange loop raises `peak` to `now` only if `now` is larger; a failed
            // exchange reloads `seen` and the test is retried.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // Stay inside until the limit was reached once (a fourth would show), whatever
            // the order the threads happen to start in.
            waitUntilPeak(peak, 3);
            inside.fetch_sub(1);
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    // Exactly 3 means the limit was never exceeded and was also reached.
    EXPECT_EQ(peak.load(), 3);
}

TEST(ConditionLock, HandsWorkBackAndForth) {
    ConditionLock lock(0);
    std::vector<int> trace;
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) {
            // The two threads take turns by condition: the main thread runs on 0 and hands over 1,
            // the other runs on 1 and hands back 0.
            lock.lockWhenCondition(1);
            trace.push_back(1);
            lock.unlockWithCondition(0);
        }
    });
    for (int i = 0; i < 3; ++i) {
        lock.lockWhenCondition(0);
        trace.push_back(0);
        lock.unlockWithCondition(1);
    }
    other.join();
    EXPECT_EQ(trace, (std::vector<int>{0, 1, 0, 1, 0, 1}));
    // The other thread's last unlock left condition 0, so a timed wait for 1 fails after 20.
    EXPECT_FALSE(lock.lockWhenCondition(1, 20));
    EXPECT_TRUE(lock.tryLockWhenCondition(0));
    // The test expects tryLock to fail while this thread still holds the lock from the line above.
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
}

TEST(ThreadPool, RunsEveryBlockWithinItsLimitAndWaitsForThem) {
    // Three threads at most; the 120 ms sleep below outlasts the 50 given as the idle expiry.
    ThreadPool pool(3, 50);
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    std::atomic<int> ran{0};
    for (int i = 0; i < 40; ++i) {
        pool.start([&] {
            const int now = inside.fetch_add(1) + 1;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            waitUntilPeak(peak, 3);
            inside.fetch_sub(1);
            ran.fetch_add(1);
        });
    }
    pool.waitForDone();
    EXPECT_EQ(ran.load(), 40);
    EXPECT_EQ(peak.load(), 3);

    // Idle threads expire; the pool still takes new work afterwards.
    QThread::msleep(120);
    pool.start([&] { ran.fetch_add(1); });
    pool.waitForDone();
    EXPECT_EQ(ran.load(), 41);
}

// Threads asked to end go long before their expiry, only when idle, and the pool grows again
// for the work that follows.
TEST(ThreadPool, IdleThreadsEndWhenAskedAndBusyOnesFinishFirst) {
    // An expiry of 60000 keeps threads from ending on their own, so any thread that ends here was
    // asked to.
    ThreadPool pool(4, 60000);
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 4; ++i) {
        pool.start([&] {
            ran.fetch_add(1);
            while (!release.load())
                QThread::msleep(1);
        });
    }
    // Polls a condition for up to 5000 one-millisecond sleeps and returns its final value.
    const auto within = [](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i)
            QThread::msleep(1);
        return done();
    };
    ASSERT_TRUE(within([&] { return ran.load() == 4; }));
    // Busy threads are not idle: none ends.
    pool.endIdleThreads();
    QThread::msleep(20);
    EXPECT_EQ(pool.threadCount(), 4);
    release = true;
    pool.waitForDone();
    // Finishing the work does not end threads: all four stay until asked.
    EXPECT_EQ(pool.threadCount(), 4);
    pool.endIdleThreads();
    EXPECT_TRUE(within([&] { return pool.threadCount() == 0; }));
    for (int i = 0; i < 3; ++i)
        pool.start([&] { ran.fetch_add(1); });
    pool.waitForDone();
    EXPECT_EQ(ran.load(), 7);
    // At least one thread exists again, because the pool grew back for the new work.
    EXPECT_GE(pool.threadCount(), 1);
}
