#pragma once

#include <cstdint>
#include <span>

// Reads pieces of many small files, each named inside an open folder, with few system calls
// and without the threads contending with each other. Where the kernel offers io_uring,
// every calling thread has a ring of its own: a run of files is opened, read and closed in
// one submission, each file held in one of the ring's own descriptor slots, so it never
// enters the process's descriptor table (whose lock every thread that opens and closes
// files at a high rate otherwise queues on). Elsewhere, or when the ring cannot be set up,
// each file is opened, read and closed by plain calls.
//
// Either way a file is opened read-only, never following a symbolic link as its last
// component and without waiting for a writer (a FIFO in a file's place); each piece is one
// read at its offset, so a piece may come back short (the end of the file, or an
// interruption), and what a short piece means is the caller's to decide. Nothing is read
// into a piece's buffer once readFiles() has returned.
namespace BatchRead {

constexpr int kMaxPieces = 3;

struct Piece {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    char* into = nullptr;
    // Set by readFiles(): the count read (0 at the end of the file), or -errno.
    std::int64_t result = 0;
};

struct File {
    // `name` (one component, NUL-terminated) inside the folder open as `folderFd` (which
    // may be an O_PATH descriptor); AT_FDCWD with a path looks the path up as open() does.
    int folderFd = -1;
    const char* name = nullptr;
    Piece pieces[kMaxPieces];
    int pieceCount = 0;
    // Set by readFiles(): 0 once the file was opened, else -errno (its pieces are then
    // -errno too and say nothing of the file).
    int opened = 0;
};

// Opens, reads and closes every file of `files`, in any order. Any thread. Answers true
// when the buffers are the caller's again and stay untouched from then on: always, but for
// one case. When this thread's ring breaks down with reads still in flight (the kernel no
// longer answers its waits), the files not answered count as unread (-ECANCELED), the call
// answers false, and the kernel may yet write into any of the pieces' buffers: the caller
// must never read, reuse or free them again. The thread then uses the plain calls.
[[nodiscard]] bool readFiles(std::span<File> files);

// Whether the calling thread's reads go through its ring (sets the ring up on first call).
bool threadUsesRing();

// For tests: false makes every later call use the plain calls, on every thread.
void setRingAllowed(bool allowed);
bool ringAllowed();
// For tests: the calling thread's next `count` waits for its ring's answers fail, as those
// of a ring the kernel no longer answers would.
void failRingWaitsForTesting(int count);

} // namespace BatchRead
