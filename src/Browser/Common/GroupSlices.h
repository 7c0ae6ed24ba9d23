#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DuplicatesGroup;

// Runs a command over many groups (a selection over a whole category or All Files) on the
// main thread a slice at a time, so that the window answers between slices: each slice
// takes groups until it has worked about kSliceMs, inside one selection batch (the views
// refresh once a slice), then the event loop turns before the next. Every slice takes at
// least one step, however long the machine held the thread before it: a run always moves
// on. A list that fits in one slice is done before run() returns (unless another run goes
// on), as a small result always is.
//
// A command whose steps need something gathered elsewhere first (the copies' dates, read on
// worker threads) gives a gate: the run works only on the groups the gate says are ready,
// waits when it reaches the first that is not, and goes on when told (readyChanged()).
//
// One run at a time: a run asked for while another goes on waits for it, then goes (runs go
// in the order they were asked for), so that every command the user gave works through all
// of its groups whatever the user does meanwhile. cancel() ends the run under way where it
// stands, without its completion, and drops those waiting; so does the owner's destruction.
// The groups are held for the run, so a group that leaves the result meanwhile is still safe
// to touch (its copies that left it are no longer among its copies). Main thread only.
//
// started() tells that runs go on from now, after none did; ended() that none goes on any
// more, with |whole| true when every run asked for worked through all its groups (after the
// last one's completion) and false after a cancel() that ended one. Neither comes when the
// owner goes.
class GroupSlices final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupSlices)

public:
    using Groups = std::vector<std::shared_ptr<DuplicatesGroup>>;
    // Works on the next few groups, in list order.
    using Step = std::function<void(const Groups& slice)>;
    // How many groups from the front of the run's list are ready for their step (never
    // fewer than it said before), asked each time the run has reached the count it was
    // given last (`reached`, the run's next group) and at each slice's start.
    using Ready = std::function<std::size_t(std::size_t reached)>;

    // A turn that runs a slice may also run the views' refresh and a timer's idle step
    // after it before the window answers: 30 ms keeps that turn well under 100 ms, and the
    // whole run takes no longer than with fewer, longer slices.
    static constexpr int kSliceMs = 30;
    // Work of this long between a slice's end and the next makes the next wait a turn.
    static constexpr int kBusyMs = 10;
    static constexpr int kBusyRetries = 2;

    // Replaces kSliceMs (and the first slice's half of it) for every run, so that a test
    // decides how many slices a command takes instead of the machine's speed: with 0, each
    // slice takes one step (the steps still grow to kSliceMs' pace), and any list longer
    // than one group is still running when run() returns. A negative value restores the
    // default. Main thread.
    static void setSliceMsForTesting(int ms);
    // Makes every step take this many groups (never more, fewer where the gate says so), so
    // that a test decides how many steps a command takes; 0 restores the growing steps.
    static void setStepGroupsForTesting(std::size_t groups);

    explicit GroupSlices(QObject* parent);

    // Works through |groups| with |step|, then calls |done| (on the last slice's turn). With
    // |ready|, a group's step waits until |ready| counts it. Waits while another run goes on.
    void run(Groups groups, Step step, std::function<void()> done = {}, Ready ready = {});
    // More groups are ready: a run that waits for them goes on (on a later turn). Nothing
    // when no run waits.
    void readyChanged();
    void cancel();
    // A run goes on, or waits for the one under way.
    bool isRunning() const { return m_step != nullptr; }
    // How far the runs asked for since runs last started have come: the groups worked
    // through, and all their groups (0 of 0 when none goes on).
    std::pair<std::size_t, std::size_t> progress() const;

signals:
    void started();
    void ended(bool whole);

private:
    struct Run {
        Groups groups;
        Step step;
        std::function<void()> done;
        Ready ready;
    };
    // Makes |run| the one under way.
    void take(Run run);
    // Forgets the run under way, if any, without a word.
    void stop();
    void runSlice(int budgetMs);
    void scheduleSlice(int retries);

    // The runs asked for while another went on, in the order asked.
    std::deque<Run> m_waiting;
    std::size_t m_waitingGroups = 0;
    // Groups of the runs that ended since runs last started.
    std::size_t m_finishedGroups = 0;
    Groups m_groups;
    std::size_t m_next = 0;
    // Groups a step takes at a time: one at first (a group's work may be long), then grown
    // or shrunk to the time each step took.
    std::size_t m_chunk = 1;
    Step m_step;
    std::function<void()> m_done;
    Ready m_ready;
    // The run reached a group that was not ready and waits for readyChanged().
    bool m_waitingForReady = false;
    // Tells a queued slice of a run that has ended from the run now under way.
    quint64 m_run = 0;
};
