#include "BatchRead.h"
#include "Platform/OpenFileLimit.h"
#include "Platform/ReadProgress.h"

#include <liburing.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace BatchRead {

namespace {

std::atomic<bool> g_ringAllowed{true};
thread_local int t_failingWaits = 0;

// Files in flight in one submission, each in a descriptor slot of its own.
constexpr unsigned kSlots = 24;
// Each file: its open, its pieces and its close; as many answers, and one for a cancel. The
// ring's memory is the process's own, counted for every digest thread: no larger than that.
constexpr unsigned kEntries = 128;
static_assert(kSlots * (kMaxPieces + 2) + 1 <= kEntries);
// A submission of files in the page cache ends in microseconds. One still running after
// this long waits on something that may never come (a FIFO put in a file's place, with a
// writer that sends nothing): what is left is cancelled, and comes back as unread.
constexpr long long kPatienceSeconds = 2;
// Failures of the wait itself, one after the other, after which the ring is given up.
constexpr int kMostWaitFailures = 1000;

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;

// What a completion answers: the file's index in the submission and which of its steps.
enum Step : std::uint64_t { kOpen = 0, kFirstPiece = 1, kClose = kFirstPiece + kMaxPieces };
std::uint64_t tag(std::size_t file, std::uint64_t step) {
    return (std::uint64_t(file) << 3) | step;
}

void readPlainly(File& file) {
    const int fd = openAtWaitingForDescriptor(file.folderFd, file.name, kOpenFlags | O_CLOEXEC);
    file.opened = fd < 0 ? -errno : 0;
    for (int i = 0; i < file.pieceCount; ++i) {
        Piece& piece = file.pieces[i];
        if (fd < 0) {
            piece.result = file.opened;
            continue;
        }
        ssize_t n;
        do
            n = ::pread(fd, piece.into, piece.length, off_t(piece.offset));
        while (n < 0 && errno == EINTR);
        ReadProgress::note();
        piece.result = n < 0 ? -errno : n;
    }
    if (fd >= 0)
        ::close(fd);
}

// One thread's ring. Made on the thread's first batch; a ring that cannot be set up, or
// whose kernel lacks what the reads need, leaves that thread on the plain calls.
class Ring {
public:
    Ring() {
        m_ready = setUp();
        if (!m_ready && m_made) {
            io_uring_queue_exit(&m_ring);
            m_made = false;
        }
    }
    ~Ring() {
        if (m_made)
            io_uring_queue_exit(&m_ring);
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    bool ready() const { return m_ready; }

    // At most kSlots files. False when the ring broke down with steps in flight, whose
    // buffers the kernel may still write into.
    bool read(std::span<File> files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            File& file = files[i];
            const unsigned slot = unsigned(i);
            // Hard links: every step runs whatever the one before it answered, so the
            // slot is always emptied by the close, even after a failed open or a short
            // read. A read after a failed open finds the slot empty and fails alike.
            io_uring_sqe* sqe = io_uring_get_sqe(&m_ring);
            io_uring_prep_openat_direct(sqe, file.folderFd, file.name, kOpenFlags, 0, slot);
            sqe->flags |= IOSQE_IO_HARDLINK;
            io_uring_sqe_set_data64(sqe, tag(i, kOpen));
            for (int p = 0; p < file.pieceCount; ++p) {
                Piece& piece = file.pieces[p];
                sqe = io_uring_get_sqe(&m_ring);
                io_uring_prep_read(sqe, int(slot), piece.into, piece.length, piece.offset);
                sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
                io_uring_sqe_set_data64(sqe, tag(i, kFirstPiece + std::uint64_t(p)));
                piece.result = -ECANCELED;
            }
            sqe = io_uring_get_sqe(&m_ring);
            io_uring_prep_close_direct(sqe, slot);
            io_uring_sqe_set_data64(sqe, tag(i, kClose));
            file.opened = -ECANCELED;
        }
        unsigned expected = 0;
        for (const File& file : files)
            expected += unsigned(file.pieceCount) + 2;
        switch (submitAll()) {
        case Submitted::All:
            return collect(files, expected);
        case Submitted::None:
            // Nothing went in: this ring is given up and the files are read plainly.
            m_ready = false;
            io_uring_queue_exit(&m_ring);
            m_made = false;
            for (File& file : files)
                readPlainly(file);
            return true;
        case Submitted::Some:
            break;
        }
        // Steps went in but their answers cannot be waited for.
        m_ready = false;
        return false;
    }

private:
    bool setUp() {
        // Every entry of a submission goes in even when one of them is refused (each then
        // has its answer, so the count of answers to wait for is known); 5.18 and later.
        // A ring used by one thread only, whose completions are run when that thread waits:
        // 6.1 and later, and the ring works without it.
        const unsigned wanted[] = {IORING_SETUP_SUBMIT_ALL | IORING_SETUP_SINGLE_ISSUER |
                                       IORING_SETUP_DEFER_TASKRUN,
                                   IORING_SETUP_SUBMIT_ALL};
        io_uring_params params{};
        bool made = false;
        for (const unsigned flags : wanted) {
            params = io_uring_params{};
            params.flags = flags | IORING_SETUP_CQSIZE;
            params.cq_entries = kEntries;
            if (io_uring_queue_init_params(kEntries, &m_ring, &params) == 0) {
                made = true;
                break;
            }
        }
        if (!made)
            return false;
        m_made = true;
        // The ring's own descriptor slots came with 5.15, so a kernel that takes the flags
        // above opens and closes files in them; on an older one a close of a slot would
        // close a real descriptor. The feature bit says so once more.
        if (!(params.features & IORING_FEAT_CQE_SKIP))
            return false;
        if (io_uring_register_files_sparse(&m_ring, kSlots) < 0)
            return false;
        // Files not yet in the page cache are opened and read by the kernel's own workers;
        // a few per thread keep a cold disk busy without a crowd of them.
        unsigned workers[2] = {4, 4};
        io_uring_register_iowq_max_workers(&m_ring, workers);
        io_uring_register_ring_fd(&m_ring);
        return true;
    }

    enum class Submitted { All, None, Some };
    // Whether the queued entries went in. With SUBMIT_ALL the kernel takes them all or,
    // failing as a whole, none; a busy completion queue or a signal is waited out.
    Submitted submitAll() {
        bool some = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int submitted = io_uring_submit(&m_ring);
            some = some || submitted > 0;
            if (submitted >= 0 && io_uring_sq_ready(&m_ring) == 0)
                return Submitted::All;
            if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY)
                break;
        }
        return some ? Submitted::Some : Submitted::None;
    }

    static int waitFor(io_uring* ring, io_uring_cqe** cqe, __kernel_timespec* patience) {
        if (t_failingWaits > 0) {
            --t_failingWaits;
            return -EIO;
        }
        return patience ? io_uring_wait_cqe_timeout(ring, cqe, patience)
                        : io_uring_wait_cqe(ring, cqe);
    }

    // False when the ring could no longer be waited on before every step answered.
    bool collect(std::span<File> files, unsigned expected) {
        bool cancelled = false;
        int failures = 0;
        while (expected > 0) {
            io_uring_cqe* cqe = nullptr;
            __kernel_timespec patience{kPatienceSeconds, 0};
            const int waited = waitFor(&m_ring, &cqe, cancelled ? nullptr : &patience);
            if (waited == -EINTR)
                continue;
            if (waited == -ETIME) {
                // Cancelled steps answer -ECANCELED, and their files are left unread. The
                // buffers are handed back only once every step has answered.
                cancelled = true;
                cancelEverything();
                continue;
            }
            if (waited < 0) {
                if (++failures < kMostWaitFailures)
                    continue;
                // A ring that can no longer be waited on: the steps not answered count as
                // failed, the kernel may still answer them into their buffers, and this
                // thread reads plainly from now on.
                m_ready = false;
                return false;
            }
            failures = 0;
            const std::uint64_t data = io_uring_cqe_get_data64(cqe);
            const int result = cqe->res;
            io_uring_cqe_seen(&m_ring, cqe);
            ReadProgress::note();
            if (data == kCancelTag)
                continue;
            record(files, data, result);
            --expected;
        }
        return true;
    }

    void cancelEverything() {
        io_uring_sqe* sqe = io_uring_get_sqe(&m_ring);
        if (!sqe)
            return;
        io_uring_prep_cancel64(sqe, 0, IORING_ASYNC_CANCEL_ANY | IORING_ASYNC_CANCEL_ALL);
        // Its own answer is not counted: it is told apart by its tag and dropped.
        io_uring_sqe_set_data64(sqe, kCancelTag);
        io_uring_submit(&m_ring);
    }

    static void record(std::span<File> files, std::uint64_t data, int result) {
        const std::size_t index = std::size_t(data >> 3);
        const std::uint64_t step = data & 7;
        if (index >= files.size())
            return;
        File& file = files[index];
        if (step == kOpen) {
            // A direct open answers 0; anything else is an error.
            file.opened = result == 0 ? 0 : (result < 0 ? result : -EIO);
        } else if (step < kClose) {
            file.pieces[step - kFirstPiece].result = result;
        }
    }

    static constexpr std::uint64_t kCancelTag = ~std::uint64_t(0);

    io_uring m_ring{};
    bool m_made = false;
    bool m_ready = false;
};

Ring& threadRing() {
    thread_local Ring ring;
    return ring;
}

} // namespace

bool readFiles(std::span<File> files) {
    if (g_ringAllowed.load(std::memory_order_relaxed)) {
        Ring& ring = threadRing();
        if (ring.ready()) {
            bool buffersBack = true;
            for (std::size_t first = 0; first < files.size(); first += kSlots) {
                const std::span<File> chunk =
                    files.subspan(first, std::min<std::size_t>(kSlots, files.size() - first));
                if (!buffersBack) {
                    // Not read into buffers the kernel may still write to.
                    for (File& file : chunk)
                        file.opened = -ECANCELED;
                } else if (ring.ready()) {
                    buffersBack = ring.read(chunk);
                } else {
                    // A ring given up on the way leaves the rest of the run to the plain calls.
                    for (File& file : chunk)
                        readPlainly(file);
                }
            }
            // A failed open of a piece read through the ring says only that; the error
            // is its open's.
            for (File& file : files)
                if (file.opened < 0)
                    for (int p = 0; p < file.pieceCount; ++p)
                        file.pieces[p].result = file.opened;
            return buffersBack;
        }
    }
    for (File& file : files)
        readPlainly(file);
    return true;
}

bool threadUsesRing() {
    return g_ringAllowed.load(std::memory_order_relaxed) && threadRing().ready();
}

void setRingAllowed(bool allowed) {
    g_ringAllowed.store(allowed);
}

bool ringAllowed() {
    return g_ringAllowed.load();
}

void failRingWaitsForTesting(int count) {
    t_failingWaits = count;
}

} // namespace BatchRead
