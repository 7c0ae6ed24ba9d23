#include "Browser/Common/GroupSlices.h"

#include "Platform/Dispatch.h"
#include "Results/DuplicatesGroup.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The slice's budget a test set; negative: kSliceMs.
int s_sliceMsForTesting = -1;
// The groups of every step a test set; 0: grown to the pace of the steps.
std::size_t s_stepGroupsForTesting = 0;

int sliceMs() {
    return s_sliceMsForTesting >= 0 ? s_sliceMsForTesting : GroupSlices::kSliceMs;
}

} // namespace

void GroupSlices::setSliceMsForTesting(int ms) {
    s_sliceMsForTesting = ms;
}

void GroupSlices::setStepGroupsForTesting(std::size_t groups) {
    s_stepGroupsForTesting = groups;
}

GroupSlices::GroupSlices(QObject* parent) : QObject(parent) {}

void GroupSlices::run(Groups groups, Step step, std::function<void()> done, Ready ready) {
    Run asked{std::move(groups), std::move(step), std::move(done), std::move(ready)};
    if (isRunning()) {
        m_waitingGroups += asked.groups.size();
        m_waiting.push_back(std::move(asked));
        return;
    }
    m_finishedGroups = 0;
    take(std::move(asked));
    emit started();
    // The command that starts the run has worked on this turn already (gathering the
    // groups): the first slice takes half the time.
    runSlice(sliceMs() / 2);
}

void GroupSlices::take(Run run) {
    m_groups = std::move(run.groups);
    m_next = 0;
    m_chunk = s_stepGroupsForTesting != 0 ? s_stepGroupsForTesting : 1;
    m_step = std::move(run.step);
    m_done = std::move(run.done);
    m_ready = std::move(run.ready);
}

std::pair<std::size_t, std::size_t> GroupSlices::progress() const {
    if (!isRunning())
        return {0, 0};
    return {m_finishedGroups + m_next, m_finishedGroups + m_groups.size() + m_waitingGroups};
}

void GroupSlices::readyChanged() {
    if (!m_waitingForReady)
        return;
    m_waitingForReady = false;
    scheduleSlice(kBusyRetries);
}

void GroupSlices::cancel() {
    const bool running = isRunning();
    stop();
    // What waited goes too: the runs after the one cut short were asked for after it.
    while (!m_waiting.empty()) {
        Dispatch::releaseOnMainInSteps(std::move(m_waiting.front().groups));
        m_waiting.pop_front();
    }
    m_waitingGroups = 0;
    m_finishedGroups = 0;
    if (running)
        emit ended(false);
}

void GroupSlices::stop() {
    ++m_run;
    // Letting go of a whole list's groups takes a count from each, scattered over the
    // result: several milliseconds for a million copies, given a turn of their own rather
    // than added to the last slice's.
    if (!m_groups.empty())
        QTimer::singleShot(0, this, [held = std::make_shared<Groups>(std::move(m_groups))] {});
    m_groups.clear();
    m_next = 0;
    m_step = nullptr;
    m_done = nullptr;
    m_ready = nullptr;
    m_waitingForReady = false;
}

void GroupSlices::runSlice(int budgetMs) {
    if (!m_step)
        return;
    QElapsedTimer slice;
    slice.start();
    std::size_t ready = m_ready ? std::min(m_groups.size(), m_ready(m_next)) : m_groups.size();
    {
        // The views hear of the slice's changes once, when it ends.
        DuplicatesGroup::BeginSelectionGroup();
        // The budget is looked at after each step, never before the first: a thread the
        // machine held past the budget before the slice began still moves the run on.
        for (bool first = true; m_next < m_groups.size() && (first || slice.elapsed() < budgetMs);
             first = false) {
            if (m_next == ready) {
                ready = std::min(m_groups.size(), m_ready(m_next));
                if (m_next == ready)
                    break;
            }
            const std::size_t end = std::min(ready, m_next + m_chunk);
            QElapsedTimer chunk;
            chunk.start();
            m_step(Groups(m_groups.begin() + std::ptrdiff_t(m_next),
                          m_groups.begin() + std::ptrdiff_t(end)));
            // About a tenth of a slice per step, so that a slice ends near its time; from
            // the groups this step took, which the gate may have made fewer than asked.
            const qint64 ns = std::max<qint64>(chunk.nsecsElapsed(), 1);
            const double wanted = double(end - m_next) * (kSliceMs * 1e5) / double(ns);
            m_next = end;
            m_chunk = s_stepGroupsForTesting != 0
                          ? s_stepGroupsForTesting
                          : std::clamp<std::size_t>(std::size_t(wanted), 1, 4096);
        }
        DuplicatesGroup::EndSelectionGroup();
    }
    if (m_next < m_groups.size()) {
        // At the first group not ready: the gate says when more are.
        if (m_next == ready && m_ready(m_next) <= m_next)
            m_waitingForReady = true;
        else
            scheduleSlice(kBusyRetries);
        return;
    }
    const auto done = std::move(m_done);
    m_finishedGroups += m_groups.size();
    stop();
    if (done)
        done();
    // The completion may have started another run, which then ends in its own time.
    if (isRunning())
        return;
    if (!m_waiting.empty()) {
        // The next run asked for goes on a turn of its own.
        Run next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingGroups -= next.groups.size();
        take(std::move(next));
        scheduleSlice(kBusyRetries);
        return;
    }
    m_finishedGroups = 0;
    emit ended(true);
}

void GroupSlices::scheduleSlice(int retries) {
    // The slice's changes make the views refresh on the next turn, and a refresh that
    // waited its pace runs from its timer. The next slice comes a turn after that, and when
    // such work took a while in the turn just before, it waits again, so that the window
    // answers between that work and the slice. A few times only: a loop that is always busy
    // still gets its slices.
    QTimer::singleShot(0, this, [this, run = m_run, retries] {
        if (run != m_run)
            return;
        QElapsedTimer queued;
        queued.start();
        QTimer::singleShot(0, this, [this, run, queued, retries] {
            if (run != m_run)
                return;
            if (retries > 0 && queued.elapsed() >= kBusyMs)
                scheduleSlice(retries - 1);
            else
                runSlice(sliceMs());
        });
    });
}
