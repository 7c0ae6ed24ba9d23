#pragma once

#include <cstddef>
#include <cstdint>

// What the scan would like to keep open: the folder descriptors of the compare stage take
// at most a quarter of the limit, 4096 folders.
constexpr std::uint64_t kOpenFilesWanted = 16384;

// Raises the process's soft limit of open descriptors to |wanted|, or to its hard limit when
// that is lower; never lowers it. Desktop sessions start programs with a soft limit of 1024,
// which leaves the compare stage room for a few hundred open folders: it would open the
// others by their full paths again and again. The hard limit is the administrator's and is
// never passed. Answers the soft limit in force afterwards. Call before the scan's threads
// start (it also sizes the descriptor table); programs started later inherit the raised
// limit.
std::uint64_t raiseOpenFileLimit(std::uint64_t wanted = kOpenFilesWanted);

// Room the descriptor table is given at once: the folders of the compare stage (at most
// 4096), the files being read and the walk's folders, with room to spare.
constexpr std::uint64_t kDescriptorTableSize = 8192;

// Grows the process's descriptor table to |limit| places (at most kDescriptorTableSize) in
// one step; called by raiseOpenFileLimit(). Call while the process has one thread.
void sizeDescriptorTable(std::uint64_t limit);

// openat() that does not give up when the process is out of descriptors (EMFILE, ENFILE):
// the scan's own threads give theirs back within moments, so it waits for one, trying again
// in short steps for up to kDescriptorWaitMs, before it fails. EINTR is tried again at once.
// Answers the descriptor, or -1 with errno set.
int openAtWaitingForDescriptor(int folderFd, const char* name, int flags);
constexpr int kDescriptorWaitMs = 3000;

// What the compare stage may keep open of the descriptors the process has: the folders it
// keeps open between files and, beyond those, the folders one run of digests holds at once.
// Sized from the soft limit less the descriptors open now and a reserve for what else the
// scan opens (the walk's folders, the files being read, the read rings) and the rest of the
// process, so that a low limit (64) still leaves every file a descriptor to be read with.
struct CompareDescriptorShare {
    std::size_t cachedFolders = 0;
    std::size_t foldersPerRun = 0;
};
// `readingThreads`: the threads that read files at once.
CompareDescriptorShare compareDescriptorShare(int readingThreads);
// Descriptors the process has open now.
std::size_t openDescriptorCount();
