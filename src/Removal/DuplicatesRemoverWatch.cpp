#include "Removal/DuplicatesRemover.h"

#include "Platform/HeldAside.h"
#include "Platform/ReadProgress.h"

#include <algorithm>
#include <mutex>

// The watch over a copy's file work: work whose disk stops answering is given up, what it
// holds aside is given its name back at once, and the run goes on beside it. The rest of the
// remover is in DuplicatesRemover.cpp.

void DuplicatesRemover::setNoAnswerTimeout(std::chrono::milliseconds timeout) {
    m_noAnswerTimeout = timeout;
}

// One piece of file work under way, and how far it came.
struct RemoverFileWork {
    enum State { Running, Reported, GivenUp };
    std::atomic<int> state{Running};
    std::atomic<bool> givenUp{false};
    // The thread doing it, as the watch sees it (set before `started`): every call of it that
    // answers moves it on.
    ReadProgress::Watched progress;
    std::atomic<bool> started{false};
    // What the copy's removal holds aside under a private name, and how far it came.
    HeldAside hold;
    // A copy of its group that stays, found whole by the work's last look at them.
    std::mutex mutex;
    QByteArray standingCopy;
};

namespace {

// The file work the calling thread does.
thread_local RemoverFileWork* t_fileWork = nullptr;

} // namespace

bool DuplicatesRemover::mayReport() {
    RemoverFileWork* work = t_fileWork;
    if (!work)
        return true;
    int running = RemoverFileWork::Running;
    work->state.compare_exchange_strong(running, RemoverFileWork::Reported);
    return work->state.load() == RemoverFileWork::Reported;
}

const std::atomic<bool>* DuplicatesRemover::givenUp() {
    return t_fileWork ? &t_fileWork->givenUp : nullptr;
}

HeldAside* DuplicatesRemover::heldAside() {
    return t_fileWork ? &t_fileWork->hold : nullptr;
}

void DuplicatesRemover::noteStandingCopy(const QByteArray& path) {
    if (RemoverFileWork* work = t_fileWork) {
        std::lock_guard lock(work->mutex);
        work->standingCopy = path;
    }
}

void DuplicatesRemover::startFileWork(std::function<void()> work, NoAnswer onNoAnswer) {
    auto fileWork = std::make_shared<RemoverFileWork>();
    m_pFileWork = fileWork;
    getCurrentRemoveQueue().async([fileWork, work = std::move(work)] {
        fileWork->progress = ReadProgress::Watched::ofThisThread();
        fileWork->started = true;
        t_fileWork = fileWork.get();
        work();
        t_fileWork = nullptr;
        // Done, whether it reported or had nothing to report.
        int running = RemoverFileWork::Running;
        fileWork->state.compare_exchange_strong(running, RemoverFileWork::Reported);
    });
    watchFileWork(std::move(fileWork), std::move(onNoAnswer), 0, std::chrono::steady_clock::now());
}

void DuplicatesRemover::watchFileWork(std::shared_ptr<RemoverFileWork> fileWork,
                                      NoAnswer onNoAnswer, std::uint64_t progress,
                                      std::chrono::steady_clock::time_point moved) {
    // Looked at a few times within the time allowed: a call that answers moves the thread on.
    // A look comes late under load, never early, so a disk is given up only once none of its
    // calls answered for the whole time allowed.
    const int step = int(std::clamp<std::int64_t>(m_noAnswerTimeout.count() / 4, 10, 1000));
    auto self = shared_from_this();
    Dispatch::after(
        step, *m_pWorkingQueue,
        [self, fileWork = std::move(fileWork), onNoAnswer = std::move(onNoAnswer), progress,
         moved]() mutable {
            if (fileWork->state.load() != RemoverFileWork::Running || self->m_pFileWork != fileWork)
                return;
            const auto now = std::chrono::steady_clock::now();
            const std::uint64_t seen = fileWork->started ? fileWork->progress.now() + 1 : 0;
            if (seen != progress) {
                progress = seen;
                moved = now;
            } else if (now - moved >= self->m_noAnswerTimeout) {
                int running = RemoverFileWork::Running;
                if (!fileWork->state.compare_exchange_strong(running, RemoverFileWork::GivenUp))
                    return;
                // Its disk stopped answering: nothing more of it may go, and the
                // run goes on beside it, on a thread of its own.
                fileWork->givenUp = true;
                self->m_pFileWork.reset();
                self->m_pRemoveQueue1 = std::make_unique<Dispatch::SerialQueue>(
                    QStringLiteral("com.velquor.remove.duplicates.remover1"));
                self->giveBack(std::move(fileWork), std::move(onNoAnswer));
                return;
            }
            self->watchFileWork(std::move(fileWork), std::move(onNoAnswer), progress, moved);
        });
}

// Working queue: what given-up work held aside under a private name gets its name back at
// once, on a thread of its own (the work itself may wait on another disk, a kept copy's);
// its disk is given the time allowed to answer that. Then the copy is told, with how far its
// removal came and where anything of it lies.
void DuplicatesRemover::giveBack(std::shared_ptr<RemoverFileWork> fileWork, NoAnswer onNoAnswer) {
    // `failure`: 0 when it is back, the errno value when its name was taken meanwhile, -1 when
    // its disk did not answer.
    const auto tell = [fileWork, onNoAnswer](int failure) {
        NotRemovedInfo remains;
        const std::uint64_t removed = fileWork->hold.removedEntries();
        const std::uint64_t seen = fileWork->hold.seenEntries();
        remains.partlyRemoved = removed != 0;
        remains.freedBytes = fileWork->hold.freedBytes();
        remains.leftEntries = seen > removed ? seen - removed : 0;
        if (failure != 0) {
            remains.leftAt = QByteArray::fromStdString(fileWork->hold.heldAt());
            remains.leftUntilDiskAnswers = failure < 0;
        }
        {
            std::lock_guard lock(fileWork->mutex);
            remains.keptCopyAt = fileWork->standingCopy;
        }
        onNoAnswer(std::move(remains));
    };
    if (fileWork->hold.heldAt().empty()) {
        tell(0);
        return;
    }
    auto helper = std::make_shared<Dispatch::SerialQueue>(
        QStringLiteral("com.velquor.remove.duplicates.giveback"));
    auto answer = std::make_shared<std::atomic<int>>(-1);
    helper->async([fileWork, answer] { *answer = fileWork->hold.giveBack(); });
    awaitGiveBack(std::move(helper), std::move(answer), tell, std::chrono::steady_clock::now());
}

void DuplicatesRemover::awaitGiveBack(std::shared_ptr<Dispatch::SerialQueue> helper,
                                      std::shared_ptr<std::atomic<int>> answer,
                                      std::function<void(int failure)> tell,
                                      std::chrono::steady_clock::time_point since) {
    const int step = int(std::clamp<std::int64_t>(m_noAnswerTimeout.count() / 20, 5, 250));
    auto self = shared_from_this();
    Dispatch::after(
        step, *m_pWorkingQueue,
        [self, helper = std::move(helper), answer = std::move(answer), tell = std::move(tell),
         since]() mutable {
            const int given = answer->load();
            if (given >= 0) {
                tell(given);
            } else if (std::chrono::steady_clock::now() - since >= self->m_noAnswerTimeout) {
                // Its disk does not answer either: where it lies is said. Should
                // it answer later, the name is given back then.
                tell(-1);
            } else {
                self->awaitGiveBack(std::move(helper), std::move(answer), std::move(tell), since);
            }
        });
}
