#pragma once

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
