#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class DuplicatesGroup;

// Reads the modification dates of the copies of many groups on worker threads, ahead of a
// command that works through those groups on the main thread and compares the copies' dates
// (keep the oldest copy, select the newest ones): the main thread then reads no file for it.
//
// The groups are taken in list order, in batches of about kBatchCopies copies (whole groups),
// and read by up to kReaders workers at once, never more than kBatchesAhead batches ahead of
// the dates put in place. The
// dates land in their copies on the main thread, a batch at a time, when the command asks how
// far it may go (readyCount()), as DuplicateItem::getLastModificationDate would have read them
// there: the same path, the 1970 date for a file that cannot be read. A copy that has read
// its date already keeps it; a copy takes a date only while it holds the node the date was
// read for, so one that left its group meanwhile takes none (and reads its own if asked).
//
// The workers touch only the scanned nodes (whose names and parents never change) and the
// file system, never a copy or a group. Each batch holds the nodes' tree alive and comes back
// to the main thread whole, so nothing of the result is let go on a worker.
//
// Main thread only. Destroying the reader stops it: workers end after the copy they are
// reading, and what they read is dropped when it comes back.
class CopyDatesReader final {
public:
    using Groups = std::vector<std::shared_ptr<DuplicatesGroup>>;

    static constexpr std::size_t kBatchCopies = 4096;
    static constexpr int kReaders = 4;
    static constexpr std::size_t kBatchesAhead = 16;
    // Up to this many copies the main thread reads the dates itself as it goes: a moment's
    // work, and a command over one group is then done before it returns.
    static constexpr std::size_t kFewCopies = 1000;

    // More than kFewCopies copies in `groups` (counted up to there only).
    static bool worthReading(const Groups& groups);

    // Starts reading. `more` runs on the main thread when readyCount() would grow (never from
    // inside the constructor or readyCount()). `batchCopies`: tests make batches small.
    CopyDatesReader(Groups groups, std::function<void()> more,
                    std::size_t batchCopies = kBatchCopies);
    ~CopyDatesReader();
    CopyDatesReader(const CopyDatesReader&) = delete;
    CopyDatesReader& operator=(const CopyDatesReader&) = delete;

    // Groups from the front of the list whose copies all have their dates. Puts the dates of
    // one more batch in place when they are back and the count has been reached (a batch
    // is a moment's work, so the caller's own pace decides how much is done at a time), and
    // takes more groups for the workers.
    std::size_t readyCount(std::size_t reached);
    // Every group's dates are in place.
    bool isDone() const { return m_ready == m_groups.size(); }

    struct Batch;
    struct Shared;

private:
    static void readBatches(const std::shared_ptr<Shared>& shared);
    void takeBatches(std::size_t ahead);
    void landed(Batch& batch);
    void putInPlace(const Batch& batch);

    Groups m_groups;
    std::function<void()> m_more;
    std::size_t m_batchCopies;
    // The first group no batch has taken yet.
    std::size_t m_nextGroup = 0;
    std::size_t m_ready = 0;
    // Batches taken and not yet in place, in list order.
    std::deque<std::shared_ptr<Batch>> m_taken;
    // Copies of the batches taken whose dates are not in place yet.
    std::size_t m_pending = 0;
    std::shared_ptr<Shared> m_shared;
};
