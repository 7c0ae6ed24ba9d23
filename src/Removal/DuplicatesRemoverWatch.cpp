#include "Removal/DuplicatesRemover.h"

#include "Platform/ReadProgress.h"

#include <algorithm>

// The watch over a copy's file work: work whose disk stops answering is given up, and the
// run goes on beside it. The rest of the remover is in DuplicatesRemover.cpp.

void DuplicatesRemover::setNoAnswerTimeout(std::chrono::milliseconds timeout) {
    m_noAnswerTimeout = timeout;
}

// One piece of file work under way, and how far it came.
struct RemoverFileWork {
    enum State { Running, Reported, GivenUp };
    std::atomic<int> state{Running};
    std::atomic<bool> givenUp{false};
    // The counter of the thread doing it (ReadProgress): every step that answers moves it.
    std::atomic<const std::atomic<std::uint64_t>*> progress{nullptr};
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

void DuplicatesRemover::startFileWork(std::function<void()> work,
                                      std::function<void()> onNoAnswer) {
    auto fileWork = std::make_shared<RemoverFileWork>();
    m_pFileWork = fileWork;
    getCurrentRemoveQueue().async([fileWork, work = std::move(work)] {
        fileWork->progress = &ReadProgress::ofThisThread();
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
                                      std::function<void()> onNoAnswer, std::uint64_t progress,
                                      std::chrono::steady_clock::time_point moved) {
    // Looked at a few times within the time allowed: a step that answers moves the counter.
    const int step = int(std::clamp<std::int64_t>(m_noAnswerTimeout.count() / 4, 10, 1000));
    auto self = shared_from_this();
    Dispatch::after(
        step, *m_pWorkingQueue,
        [self, fileWork = std::move(fileWork), onNoAnswer = std::move(onNoAnswer), progress,
         moved]() mutable {
            if (fileWork->state.load() != RemoverFileWork::Running || self->m_pFileWork != fileWork)
                return;
            const auto now = std::chrono::steady_clock::now();
            const auto* counter = fileWork->progress.load();
            const std::uint64_t seen = counter ? counter->load() + 1 : 0;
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
                onNoAnswer();
                return;
            }
            self->watchFileWork(std::move(fileWork), std::move(onNoAnswer), progress, moved);
        });
}
