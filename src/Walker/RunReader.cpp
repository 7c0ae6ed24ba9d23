#include "RunReader.h"

#include "Platform/BatchRead.h"

#include <memory>
#include <mutex>
#include <vector>

namespace RunReader {

namespace {

// One submission reads at most this many bytes, the length of a run's buffer.
// Small files, most of a home folder, go a dozen or more to a run; the pieces of a larger
// file (three blocks of 8 KiB) one to a run, which still opens, reads and closes it in one
// call instead of five.
constexpr std::size_t kRunBytes = 32 * 1024;
constexpr std::size_t kRunFiles = 32;
static_assert(kWholeFileLimit <= kRunBytes, "a whole file and its byte more fit in one run");

struct RunBuffers {
    // Left uninitialised: only the pages a run reads into are ever touched, so a thread
    // whose runs are small files keeps a few pages of it, not the whole length.
    std::unique_ptr<char[]> bytes{new char[kRunBytes]};
    std::vector<BatchRead::File> reads;
    std::vector<std::size_t> requestOf;
};

// Buffers a broken-down ring may still read into: never used again, and never freed, not
// even as the process ends (the list itself is never destroyed).
void abandon(std::unique_ptr<char[]> bytes) {
    static std::mutex mutex;
    static auto* const abandoned = new std::vector<std::unique_ptr<char[]>>;
    const std::lock_guard lock(mutex);
    abandoned->push_back(std::move(bytes));
}

// Buffers not in use, for the next run of any thread. A thread's own buffer would stay with
// it for the thread's life, long after the compare stage; these go back when it ends.
struct SpareBuffers {
    std::mutex mutex;
    std::vector<std::unique_ptr<RunBuffers>> buffers;
};
SpareBuffers& spareBuffers() {
    // Never destroyed: a digest thread may still hand one back as the process ends.
    static auto* const spare = new SpareBuffers;
    return *spare;
}

// The buffers of one call, taken from the spare ones and given back after.
class BorrowedBuffers {
public:
    BorrowedBuffers() {
        SpareBuffers& spare = spareBuffers();
        {
            const std::lock_guard lock(spare.mutex);
            if (!spare.buffers.empty()) {
                m_buffers = std::move(spare.buffers.back());
                spare.buffers.pop_back();
            }
        }
        if (!m_buffers)
            m_buffers = std::make_unique<RunBuffers>();
    }
    ~BorrowedBuffers() {
        SpareBuffers& spare = spareBuffers();
        const std::lock_guard lock(spare.mutex);
        spare.buffers.push_back(std::move(m_buffers));
    }
    BorrowedBuffers(const BorrowedBuffers&) = delete;
    BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;
    RunBuffers& operator*() { return *m_buffers; }

private:
    std::unique_ptr<RunBuffers> m_buffers;
};

// The bytes a run reads of the file, or 0 when it is not read with the others.
std::size_t runBytesFor(const Request& request) {
    if (request.pieceLength > 0)
        return 3 * request.pieceLength <= kRunBytes ? std::size_t(3 * request.pieceLength) : 0;
    // One byte past the walked size, so a file that grew shows it.
    return request.size < kWholeFileLimit ? std::size_t(request.size + 1) : 0;
}

// The bytes of a file read by a run, when it came back just as the walk found it.
bool asWalked(const BatchRead::File& read, std::uint64_t size, Bytes& bytes) {
    if (read.opened != 0)
        return false;
    bytes.count = read.pieceCount;
    for (int p = 0; p < read.pieceCount; ++p) {
        const BatchRead::Piece& piece = read.pieces[p];
        // A whole file asks one byte more than its size; pieces lie inside the file.
        const std::uint64_t expected = read.pieceCount == 1 ? size : piece.length;
        if (piece.result < 0 || std::uint64_t(piece.result) != expected)
            return false;
        bytes.pieces[std::size_t(p)] = std::string_view(piece.into, std::size_t(piece.result));
    }
    return true;
}

} // namespace

void read(std::span<const Request> requests,
          const std::function<void(std::size_t index, const Bytes* bytes)>& take) {
    BorrowedBuffers borrowed;
    RunBuffers& run = *borrowed;
    std::size_t next = 0;
    while (next < requests.size()) {
        run.reads.clear();
        run.requestOf.clear();
        std::size_t used = 0;
        for (; next < requests.size() && run.reads.size() < kRunFiles; ++next) {
            const Request& request = requests[next];
            const std::size_t length = runBytesFor(request);
            if (length == 0) {
                take(next, nullptr);
                continue;
            }
            if (used + length > kRunBytes)
                break;
            BatchRead::File read;
            read.folderFd = request.folderFd;
            read.name = request.name;
            char* into = run.bytes.get() + used;
            if (request.pieceLength > 0) {
                for (const std::uint64_t offset : request.offsets) {
                    read.pieces[read.pieceCount++] = {offset, std::uint32_t(request.pieceLength),
                                                      into, 0};
                    into += request.pieceLength;
                }
            } else {
                read.pieces[read.pieceCount++] = {0, std::uint32_t(length), into, 0};
            }
            used += length;
            run.reads.push_back(read);
            run.requestOf.push_back(next);
        }
        if (!BatchRead::readFiles(run.reads)) {
            // The kernel may still write into this buffer: it is left to it for good, and
            // the run's files are read again on their own.
            abandon(std::move(run.bytes));
            run.bytes.reset(new char[kRunBytes]);
            for (const std::size_t index : run.requestOf)
                take(index, nullptr);
            continue;
        }
        for (std::size_t i = 0; i < run.reads.size(); ++i) {
            const std::size_t index = run.requestOf[i];
            Bytes bytes;
            take(index, asWalked(run.reads[i], requests[index].size, bytes) ? &bytes : nullptr);
        }
    }
}

void releaseSpareBuffers() {
    std::vector<std::unique_ptr<RunBuffers>> released;
    {
        SpareBuffers& spare = spareBuffers();
        const std::lock_guard lock(spare.mutex);
        released.swap(spare.buffers);
    }
}

} // namespace RunReader
