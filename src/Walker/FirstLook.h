#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

// A quick 64-bit fingerprint of the same bytes the three-piece digest reads (the whole file
// below `threshold` bytes or when shorter than three blocks, else the start, end and middle
// blocks at the digest's offsets). Files whose fingerprints differ differ in content, so a
// file alone under its fingerprint in a same-size set needs no digest at all; files sharing
// one are then told apart by their whole-file digests. A fingerprint is no digest: two
// different files may share one.
//
// The file is opened by `name` inside the folder open as `folderFd` (AT_FDCWD with a path
// for a file looked up by path), never following a symbolic link as the last component, and
// read into one buffer of the calling thread kept from call to call; a file that still has
// the `size` the walk found is taken in one read per piece with no stat. A file found
// longer than that is checked to be a regular file before it is read further (a device
// would never end). Nothing when the file cannot be opened or read. Any thread.
std::optional<std::uint64_t> firstLookOfFile(int folderFd, const char* name, std::uint64_t size,
                                             std::uint64_t blockLength, std::uint64_t threshold);
// The same for a file named by its whole path (of any length).
std::optional<std::uint64_t> firstLookOfFile(const QByteArray& path, std::uint64_t size,
                                             std::uint64_t blockLength, std::uint64_t threshold);

// One file of a run whose fingerprints are taken together: `name` inside the folder open as
// `folderFd`, walked at `size` bytes. firstLooksOfFiles() sets `look`.
struct FirstLookRequest {
    int folderFd = -1;
    const char* name = nullptr;
    std::uint64_t size = 0;
    std::optional<std::uint64_t> look;
};

// The fingerprints of a run of files, each the one firstLookOfFile() gives, read together
// (see Platform/BatchRead.h): a few dozen small files in one submission to the kernel. A
// file that does not come back as the walk found it (shorter, longer, unreadable, not a
// file), and a file whose pieces are too long to read with the others, is looked at again
// on its own, so every answer is exactly what firstLookOfFile() answers. Any thread.
void firstLooksOfFiles(std::span<FirstLookRequest> files, std::uint64_t blockLength,
                       std::uint64_t threshold);
