#include "Browser/Review/CopyDiskStates.h"

#include "Platform/Dispatch.h"
#include "Platform/PathAt.h"
#include "Results/DuplicateItem.h"

#include <QByteArray>

#include <sys/stat.h>

// Lives as long as the panel's object, and is told when that goes; the worker holds it so
// its answer knows whether anyone still listens.
struct CopyDiskStates::Shared {
    CopyDiskStates* owner = nullptr;
};

CopyDiskStates::CopyDiskStates(std::function<void()> changed)
    : m_changed(std::move(changed)), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
}

CopyDiskStates::~CopyDiskStates() {
    m_shared->owner = nullptr;
}

std::optional<CopyDiskStates::State> CopyDiskStates::stateOf(const DuplicateItem* copy) const {
    const auto found = m_states.constFind(copy);
    // An entry of a copy that is gone from memory may share its address with a new one.
    if (found == m_states.constEnd() || found->copy.lock().get() != copy)
        return std::nullopt;
    return found->state;
}

bool CopyDiskStates::isLookingUp() const {
    return m_running;
}

void CopyDiskStates::request(const std::vector<std::shared_ptr<DuplicateItem>>& copies) {
    if (copies.empty())
        return;
    if (m_running) {
        m_waiting = copies;
        return;
    }
    start(copies);
}

void CopyDiskStates::start(std::vector<std::shared_ptr<DuplicateItem>> copies) {
    m_running = true;
    // The worker gets paths and weak links: the copies themselves are read on this thread.
    struct Job {
        std::weak_ptr<DuplicateItem> copy;
        QByteArray path;
    };
    std::vector<Job> jobs;
    jobs.reserve(copies.size());
    for (const auto& copy : copies)
        if (copy)
            jobs.push_back({copy, copy->getFileItemPath()});
    Dispatch::globalQueue().async([shared = m_shared, jobs = std::move(jobs)] {
        std::vector<Entry> entries;
        entries.reserve(jobs.size());
        for (const Job& job : jobs) {
            Entry entry{job.copy, {}};
            struct stat info {};
            if (job.path.isEmpty() || !PathAt::stat(job.path, &info)) {
                entry.state.gone = true;
            } else {
                entry.state.modificationTimeNs =
                    std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            }
            entries.push_back(std::move(entry));
        }
        Dispatch::mainQueue().async([shared, entries = std::move(entries)]() mutable {
            if (shared->owner)
                shared->owner->answered(std::move(entries));
        });
    });
}

void CopyDiskStates::answered(std::vector<Entry> entries) {
    m_running = false;
    for (Entry& entry : entries) {
        if (const auto copy = entry.copy.lock())
            m_states.insert(copy.get(), std::move(entry));
    }
    if (m_waiting) {
        auto next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
    if (m_changed)
        m_changed();
}
