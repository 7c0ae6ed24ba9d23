#include "Browser/Common/QueuedRefresh.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Run {
    qint64 start;
    qint64 end;
};

// Requests a refresh right after each one ends, until |count| have run; the handler
// spins |costMs| each time.
std::vector<Run> refreshBackToBack(bool paced, qint64 costMs, int count) {
    QObject owner;
    QElapsedTimer clock;
    clock.start();
    std::vector<Run> runs;
    QueuedRefresh* self = nullptr;
    QueuedRefresh refresh(&owner, [&](bool) {
        const qint64 start = clock.elapsed();
        while (clock.elapsed() < start + costMs)
            ;
        runs.push_back({start, clock.elapsed()});
    });
    self = &refresh;
    refresh.setPaced(paced);
    refresh.request();
    while (int(runs.size()) < count && clock.elapsed() < 10000) {
        const std::size_t before = runs.size();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (runs.size() != before && !self->pending())
            self->request();
    }
    return runs;
}

// A paced refresh that takes a while waits kPaceFactor times its cost after it ends; a
// cheap one, or one not paced, runs on the next turn.
TEST(QueuedRefreshTest, AnExpensivePacedRefreshLeavesTheRestOfTheTimeToOtherWork) {
    const qint64 cost = 3 * QueuedRefresh::kPacedFromMs;
    const auto paced = refreshBackToBack(true, cost, 3);
    ASSERT_EQ(paced.size(), 3u);
    for (std::size_t at = 1; at < paced.size(); ++at) {
        const qint64 took = paced[at - 1].end - paced[at - 1].start;
        // Whole milliseconds on two clocks: a millisecond either way at each edge.
        EXPECT_GE(paced[at].start - paced[at - 1].end, QueuedRefresh::kPaceFactor * (took - 1) - 1)
            << "run " << at;
    }

    // Controls: cheap and unpaced refreshes are not held back.
    for (const auto& [isPaced, costMs] : {std::pair{true, qint64(0)}, std::pair{false, cost}}) {
        const auto runs = refreshBackToBack(isPaced, costMs, 3);
        ASSERT_EQ(runs.size(), 3u);
        for (std::size_t at = 1; at < runs.size(); ++at)
            EXPECT_LT(runs[at].start - runs[at - 1].end, QueuedRefresh::kPaceFactor * cost)
                << "paced " << isPaced << " cost " << costMs << " run " << at;
    }
}

} // namespace
