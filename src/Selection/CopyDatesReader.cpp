#include "Selection/CopyDatesReader.h"

#include "FileTree/FileSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Platform/Dispatch.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <mutex>

struct CopyDatesReader::Batch {
    std::size_t beginGroup = 0;
    std::size_t endGroup = 0;
    // Some copy has a node to read: otherwise the batch is back as soon as it is taken.
    bool someNode = false;
    bool back = false;
    // The copies each group of the batch had when it was taken, and their nodes in the
    // groups' order (null for a copy without one); the dates as the worker read them
    // (invalid where it read none). No copy is held: a copy is found again through its group
    // when its date is put in place, so a batch costs no reference count per copy.
    std::vector<std::uint32_t> counts;
    std::vector<const FileSystemItem*> nodes;
    std::vector<QDateTime> dates;
    // Keeps the nodes alive while a worker reads them, whatever happens to the result.
    std::vector<std::shared_ptr<ScanTree>> trees;
};

// What the reader and its workers share.
struct CopyDatesReader::Shared {
    std::mutex mutex;
    // Batches taken and waiting for a worker, in list order (under the mutex).
    std::deque<std::shared_ptr<Batch>> toRead;
    int workers = 0;
    std::atomic<bool> stopped{false};
    // Main thread only.
    CopyDatesReader* reader = nullptr;
};

// One worker: reads batches until none waits, sending each back to the main thread whole.
void CopyDatesReader::readBatches(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        std::shared_ptr<Batch> batch;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->toRead.empty() || shared->stopped.load(std::memory_order_relaxed)) {
                --shared->workers;
                return;
            }
            batch = std::move(shared->toRead.front());
            shared->toRead.pop_front();
        }
        for (std::size_t i = 0; i < batch->nodes.size(); ++i) {
            if (shared->stopped.load(std::memory_order_relaxed))
                break;
            if (batch->nodes[i])
                batch->dates[i] = DuplicateItem::readLastModificationDate(batch->nodes[i]);
        }
        Dispatch::mainQueue().async([shared, batch = std::move(batch)] {
            if (shared->reader)
                shared->reader->landed(*batch);
        });
    }
}

bool CopyDatesReader::worthReading(const Groups& groups) {
    std::size_t copies = 0;
    for (const auto& group : groups) {
        if (group)
            copies += group->itemsView().size();
        if (copies > kFewCopies)
            return true;
    }
    return false;
}

CopyDatesReader::CopyDatesReader(Groups groups, std::function<void()> more, std::size_t batchCopies)
    : m_groups(std::move(groups)), m_more(std::move(more)),
      m_batchCopies(std::max<std::size_t>(batchCopies, 1)), m_shared(std::make_shared<Shared>()) {
    m_shared->reader = this;
    // A batch for each worker at first: the command's own turn stays short, and each count
    // asked for takes more.
    takeBatches(kReaders * m_batchCopies);
}

CopyDatesReader::~CopyDatesReader() {
    std::deque<std::shared_ptr<Batch>> waiting;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopped.store(true, std::memory_order_relaxed);
        // Let go here, on the main thread.
        waiting.swap(m_shared->toRead);
    }
    m_shared->reader = nullptr;
}

std::size_t CopyDatesReader::readyCount(std::size_t reached) {
    bool oneMore = reached >= m_ready;
    while (!m_taken.empty() && m_taken.front()->back && (oneMore || !m_taken.front()->someNode)) {
        if (m_taken.front()->someNode) {
            putInPlace(*m_taken.front());
            m_pending -= m_taken.front()->nodes.size();
            oneMore = false;
        }
        m_ready = m_taken.front()->endGroup;
        m_taken.pop_front();
    }
    takeBatches(kBatchesAhead * m_batchCopies);
    return m_ready;
}

void CopyDatesReader::takeBatches(std::size_t ahead) {
    std::vector<std::shared_ptr<Batch>> taken;
    while (m_pending < ahead && m_nextGroup < m_groups.size()) {
        auto batch = std::make_shared<Batch>();
        batch->beginGroup = m_nextGroup;
        batch->nodes.reserve(m_batchCopies);
        const ScanTree* lastTree = nullptr;
        while (m_nextGroup < m_groups.size() && batch->nodes.size() < m_batchCopies) {
            const auto& group = m_groups[m_nextGroup++];
            if (!group) {
                batch->counts.push_back(0);
                continue;
            }
            const auto& items = group->itemsView();
            batch->counts.push_back(std::uint32_t(items.size()));
            for (const auto& item : items) {
                const FileSystemItem* node = item ? item->getFileSystemItem() : nullptr;
                if (node && ScanTree::owning(node) != lastTree) {
                    lastTree = ScanTree::owning(node);
                    batch->trees.push_back(node->tree());
                }
                batch->someNode = batch->someNode || node;
                batch->nodes.push_back(node);
            }
        }
        batch->endGroup = m_nextGroup;
        batch->dates.resize(batch->nodes.size());
        m_taken.push_back(batch);
        if (!batch->someNode) {
            batch->back = true;
            continue;
        }
        m_pending += batch->nodes.size();
        taken.push_back(std::move(batch));
    }
    if (taken.empty())
        return;
    int start = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        for (auto& batch : taken)
            m_shared->toRead.push_back(std::move(batch));
        start = std::min<int>(kReaders - m_shared->workers, int(m_shared->toRead.size()));
        m_shared->workers += std::max(start, 0);
    }
    for (int i = 0; i < start; ++i)
        Dispatch::globalQueue().async([shared = m_shared] { readBatches(shared); });
}

void CopyDatesReader::landed(Batch& batch) {
    batch.back = true;
    if (m_more && !m_taken.empty() && m_taken.front()->back)
        m_more();
}

void CopyDatesReader::putInPlace(const Batch& batch) {
    std::size_t first = 0;
    for (std::size_t g = batch.beginGroup; g < batch.endGroup; ++g) {
        const std::size_t count = batch.counts[g - batch.beginGroup];
        if (const auto& group = m_groups[g]) {
            // A group whose copies changed meanwhile gives dates only to copies that still
            // hold the node read at their place.
            const auto& items = group->itemsView();
            for (std::size_t i = 0; i < std::min(count, items.size()); ++i) {
                if (items[i])
                    items[i]->keepLastModificationDateReadFor(batch.nodes[first + i],
                                                              batch.dates[first + i]);
            }
        }
        first += count;
    }
}
