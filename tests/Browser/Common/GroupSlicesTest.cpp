#include "Browser/Common/GroupSlices.h"

#include "Results/DuplicatesGroup.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A step that takes longer than a slice for each group it gets, so that every slice ends
// after one step.
struct SlowSteps {
    int groups = 0;
    int calls = 0;
    void operator()(const GroupSlices::Groups& slice) {
        ++calls;
        groups += int(slice.size());
        QElapsedTimer spin;
        spin.start();
        while (spin.elapsed() <= GroupSlices::kSliceMs * std::int64_t(slice.size()))
            ;
    }
};

// A slice budget of the test's own for the test's length.
struct SliceBudget {
    explicit SliceBudget(int ms) { GroupSlices::setSliceMsForTesting(ms); }
    ~SliceBudget() { GroupSlices::setSliceMsForTesting(-1); }
    SliceBudget(const SliceBudget&) = delete;
    SliceBudget& operator=(const SliceBudget&) = delete;
};

void turnUntilIdle(const GroupSlices& slices) {
    QElapsedTimer limit;
    limit.start();
    while (slices.isRunning() && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(GroupSlicesTest, ALongListGoesASliceATurnAndEndsOnce) {
    QObject owner;
    GroupSlices slices(&owner);
    SlowSteps steps;
    int done = 0;
    slices.run(
        GroupSlices::Groups(3), [&](const auto& slice) { steps(slice); }, [&] { ++done; });
    // The first slice ran at once, and the event loop has the rest.
    EXPECT_EQ(steps.groups, 1);
    EXPECT_TRUE(slices.isRunning());
    EXPECT_EQ(done, 0);
    turnUntilIdle(slices);
    EXPECT_EQ(steps.groups, 3);
    EXPECT_EQ(steps.calls, 3);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(slices.isRunning());
}

// A slice looks at its budget after each step, never before the first: a thread the machine
// held past the budget before the slice began (here, a budget of nothing) still moves the
// run on by one step a slice, and the run ends.
TEST(GroupSlicesTest, EverySliceTakesAStepWhateverItsBudget) {
    const SliceBudget none(0);
    QObject owner;
    GroupSlices slices(&owner);
    int groups = 0;
    int steps = 0;
    int done = 0;
    slices.run(
        GroupSlices::Groups(3000),
        [&](const auto& slice) {
            ++steps;
            groups += int(slice.size());
        },
        [&] { ++done; });
    EXPECT_EQ(groups, 1) << "the first slice took its first step, of one group";
    EXPECT_TRUE(slices.isRunning());
    // A run that never moved on would turn here for good: a bound on the turns, not on time.
    for (int turns = 0; slices.isRunning() && turns < 100000; ++turns)
        QCoreApplication::processEvents();
    EXPECT_EQ(groups, 3000);
    EXPECT_EQ(done, 1);
    EXPECT_GE(steps, 2);
}

// A list that fits in the first slice (here a budget no machine outlasts, so that a thread
// held between two steps does not cut it) is done before run() returns.
TEST(GroupSlicesTest, AShortListIsDoneBeforeRunReturns) {
    const SliceBudget ample(600000);
    QObject owner;
    GroupSlices slices(&owner);
    int groups = 0;
    int done = 0;
    slices.run(
        GroupSlices::Groups(500), [&](const auto& slice) { groups += int(slice.size()); },
        [&] { ++done; });
    EXPECT_EQ(groups, 500);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(slices.isRunning());
}

// The run holds its groups, so one that leaves the result meanwhile stays safe to touch;
// they are let go once the run ends (a turn later), or with the owner.
TEST(GroupSlicesTest, TheGroupsAreHeldForTheRunAndLetGoAfter) {
    for (const bool ownerGoes : {false, true}) {
        auto owner = std::make_unique<QObject>();
        auto* slices = new GroupSlices(owner.get());
        auto group = std::make_shared<DuplicatesGroup>(QList<FileSystemItem*>{},
                                                       std::weak_ptr<DuplicatesGroupListener>{});
        const std::weak_ptr<DuplicatesGroup> watched = group;
        SlowSteps steps;
        slices->run(GroupSlices::Groups{group, group}, [&](const auto& slice) { steps(slice); });
        group.reset();
        EXPECT_FALSE(watched.expired());
        if (ownerGoes) {
            owner.reset();
        } else {
            turnUntilIdle(*slices);
            EXPECT_EQ(steps.groups, 2);
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
        }
        EXPECT_TRUE(watched.expired()) << (ownerGoes ? "owner gone" : "run ended");
    }
}

// A run asked for while another goes on waits for it, then works through all its groups:
// the runs go in the order asked, each whole, and started() and ended(true) come once around
// them all, with the progress over them all meanwhile. A cancel ends the run under way where
// it stands, without its completion, drops those waiting and says ended(false); a cancel
// with no run says nothing.
TEST(GroupSlicesTest, ARunAskedForMeanwhileWaitsAndACancelEndsThemAll) {
    QObject owner;
    GroupSlices slices(&owner);
    std::vector<bool> ended;
    int started = 0;
    QObject::connect(&slices, &GroupSlices::started, &owner, [&] { ++started; });
    QObject::connect(&slices, &GroupSlices::ended, &owner, [&](bool whole) {
        EXPECT_FALSE(slices.isRunning());
        ended.push_back(whole);
    });
    std::string order;
    SlowSteps first;
    slices.run(
        GroupSlices::Groups(4),
        [&](const auto& slice) {
            order += 'a';
            first(slice);
        },
        [&] { order += 'A'; });
    ASSERT_TRUE(slices.isRunning());
    slices.run(
        GroupSlices::Groups(2), [&](const auto& slice) { order += std::string(slice.size(), 'b'); },
        [&] { order += 'B'; });
    EXPECT_EQ(slices.progress(), std::make_pair(std::size_t(1), std::size_t(6)));
    turnUntilIdle(slices);
    EXPECT_EQ(order, "aaaaAbbB");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(slices.progress(), std::make_pair(std::size_t(0), std::size_t(0)));

    order.clear();
    SlowSteps third;
    slices.run(
        GroupSlices::Groups(4),
        [&](const auto& slice) {
            order += 'c';
            third(slice);
        },
        [&] { order += 'C'; });
    slices.run(
        GroupSlices::Groups(2), [&](const auto&) { order += 'd'; }, [&] { order += 'D'; });
    slices.cancel();
    EXPECT_FALSE(slices.isRunning());
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(order, "c");
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, (std::vector<bool>{true, false}));
    slices.cancel();
    EXPECT_EQ(ended.size(), 2u);
}

// A slice's changes make the views refresh: on the next turn (a queued call), or, for a
// paced refresh, from a timer. A refresh that takes a while and the next slice never share
// a turn: the window answers (here, a timer fires) between them, so the longest time
// without an answer is a slice or a refresh, not both.
TEST(GroupSlicesTest, ALongRefreshAndTheNextSliceNeverShareATurn) {
    for (const bool fromTimer : {false, true}) {
        QObject owner;
        GroupSlices slices(&owner);
        std::string order;
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (order.empty() || order.back() != 'T')
                order += 'T';
        });
        answer.start();
        const auto refresh = [&] {
            order += 'R';
            QElapsedTimer spin;
            spin.start();
            while (spin.elapsed() <= 2 * GroupSlices::kBusyMs)
                ;
        };
        SlowSteps steps;
        slices.run(GroupSlices::Groups(4), [&](const auto& slice) {
            order += 'S';
            steps(slice);
            if (fromTimer)
                QTimer::singleShot(1, Qt::PreciseTimer, &owner, refresh);
            else
                QMetaObject::invokeMethod(&owner, refresh, Qt::QueuedConnection);
        });
        turnUntilIdle(slices);
        // The last slice's refresh comes on a turn of its own after the run's end.
        EXPECT_TRUE(TestSupport::waitFor([&] {
            return std::count(order.begin(), order.end(), 'R') == 4;
        })) << order;
        answer.stop();
        EXPECT_EQ(steps.groups, 4);
        EXPECT_EQ(order.find("RS"), std::string::npos)
            << "from timer " << fromTimer << ": " << order;
        EXPECT_EQ(std::count(order.begin(), order.end(), 'R'), 4) << order;
    }
}

} // namespace
