#include "Browser/Common/CopyDiskStates.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"
#include "Platform/PathAt.h"
#include "Results/DuplicateItem.h"

#include <QByteArray>

#include <algorithm>

#include <sys/stat.h>

// Lives as long as the list's object, and is told when that goes; the look-ups hold it so
// their answers know whether anyone still listens.
struct CopyDiskStates::Shared {
    CopyDiskStates* owner = nullptr;
};

// One item to read: a copy (a weak link) or a node (its tree held), and its path, both
// written out on the main thread; the thread that reads fills in the state.
struct CopyDiskStates::Job {
    std::weak_ptr<DuplicateItem> copy;
    const FileSystemItem* node = nullptr;
    std::shared_ptr<ScanTree> tree;
    QByteArray path;
    State state;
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

std::optional<CopyDiskStates::State> CopyDiskStates::stateOfNode(const FileSystemItem* node) const {
    const auto found = m_nodeStates.constFind(node);
    if (found == m_nodeStates.constEnd())
        return std::nullopt;
    return found->state;
}

bool CopyDiskStates::isLookingUp() const {
    return m_latestRunning;
}

void CopyDiskStates::request(const std::vector<std::shared_ptr<DuplicateItem>>& copies,
                             const std::vector<const FileSystemItem*>& nodes) {
    if (copies.empty() && nodes.empty())
        return;
    Request request{copies, nodes};
    // The folders asked for now are the ones shown: the others, and the trees they hold, go.
    for (auto it = m_nodeStates.begin(); it != m_nodeStates.end();) {
        if (std::find(nodes.begin(), nodes.end(), it.key()) == nodes.end())
            it = m_nodeStates.erase(it);
        else
            ++it;
    }
    // A look-up that has waited this long on its disk may wait for good: the next one goes
    // to a thread of its own (a few at most), so that copies on other disks are still read.
    const bool stuck = std::chrono::steady_clock::now() - m_startedAt >= kPatience;
    if (m_latestRunning && !(stuck && m_running < kMaxThreads)) {
        m_waiting = std::move(request);
        return;
    }
    if (m_latestRunning)
        m_queue.reset();
    start(std::move(request));
}

void CopyDiskStates::start(Request request) {
    std::vector<Job> jobs;
    jobs.reserve(request.copies.size() + request.nodes.size());
    for (const auto& copy : request.copies)
        if (copy)
            jobs.push_back({copy, nullptr, nullptr, copy->getFileItemPath(), {}});
    for (const FileSystemItem* node : request.nodes)
        if (node)
            jobs.push_back({{}, node, node->tree(), node->path(), {}});
    if (jobs.empty())
        return;
    ++m_running;
    m_latestRunning = true;
    m_startedAt = std::chrono::steady_clock::now();
    if (!m_queue)
        m_queue = std::make_unique<Dispatch::SerialQueue>(QStringLiteral("disk.states"));
    const std::uint64_t lookUp = ++m_lastLookUp;
    m_queue->async([shared = m_shared, lookUp, jobs = std::move(jobs)]() mutable {
        for (Job& job : jobs) {
            struct stat info {};
            if (job.path.isEmpty() || !PathAt::stat(job.path, &info)) {
                job.state.gone = true;
            } else {
                job.state.modificationTimeNs =
                    std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            }
        }
        // The copies and trees are let go on the main thread, which owns the result.
        Dispatch::mainQueue().async([shared, lookUp, jobs = std::move(jobs)]() mutable {
            if (shared->owner)
                shared->owner->answered(lookUp, std::move(jobs));
        });
    });
}

void CopyDiskStates::answered(std::uint64_t lookUp, std::vector<Job> jobs) {
    --m_running;
    if (lookUp == m_lastLookUp)
        m_latestRunning = false;
    const auto keep = [lookUp](Entry& entry, Entry made) {
        if (entry.lookUp <= lookUp)
            entry = std::move(made);
    };
    for (Job& job : jobs) {
        if (const auto copy = job.copy.lock()) {
            auto found = m_states.find(copy.get());
            if (found == m_states.end() || found->copy.lock() != copy)
                m_states.insert(copy.get(), {copy, nullptr, job.state, lookUp});
            else
                keep(*found, {copy, nullptr, job.state, lookUp});
        } else if (job.node) {
            // Only a folder still shown keeps its state (and its tree).
            const auto found = m_nodeStates.find(job.node);
            if (found != m_nodeStates.end() || lookUp == m_lastLookUp)
                keep(m_nodeStates[job.node], {{}, std::move(job.tree), job.state, lookUp});
        }
    }
    if (m_waiting && !m_latestRunning) {
        Request next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
    if (m_changed)
        m_changed();
}
