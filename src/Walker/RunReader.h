#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// The compare stage's reads of many small files at once (see Platform/BatchRead.h): the
// files of a run go to the kernel together, up to 32 and at most 32 KiB a submission,
// into one buffer kept from run to run and shared by the threads in turn.
namespace RunReader {

// A whole file of this many bytes or more is never read with others (it and one byte past
// its size must fit a run).
constexpr std::uint64_t kWholeFileLimit = 32 * 1024 - 1;

struct Request {
    // `name` (one component) inside the folder open as `folderFd`.
    int folderFd = -1;
    const char* name = nullptr;
    // The size the walk found.
    std::uint64_t size = 0;
    // 0: the whole file. Otherwise three pieces of this length at `offsets`, each inside the
    // walked size.
    std::uint64_t pieceLength = 0;
    std::array<std::uint64_t, 3> offsets{};
};

// What came back of one file: its pieces in the order asked (one piece for a whole file).
// The bytes are valid during the call that hands them over.
struct Bytes {
    std::array<std::string_view, 3> pieces;
    int count = 0;
};

// Reads the requests and hands each to `take` once, with its index: with its bytes when
// the file came back exactly as the walk found it (a whole file of exactly `size` bytes,
// every piece full), with nullptr when it did not (gone, grown, shrunk, not a file) or was not
// read with the others (a whole file of kWholeFileLimit bytes or more, pieces too long for a
// run). A file handed over with nullptr is for the caller to read on its own. Any thread.
void read(std::span<const Request> requests,
          const std::function<void(std::size_t index, const Bytes* bytes)>& take);

// Frees the buffers no read is using (reads made later take new ones): call it when a
// stage's reads are over, so that the rest of a scan does not hold them. Any thread.
void releaseSpareBuffers();

} // namespace RunReader
