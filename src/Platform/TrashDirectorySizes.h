#pragma once

#include <QByteArray>

#include <cstdint>

// The `directorysizes` cache of a freedesktop.org Trash: one line "SIZE TIME NAME" per folder
// in files/ (its size on disk in bytes, as `du -B1` counts it; the modification time of its
// record in seconds; its name in files/, percent-encoded), so that a file manager can show the
// Trash's size without walking every folder in it. The file is always written whole under a
// temporary name and renamed into place, so a reader never sees half of it and two writers
// lose at most a line (the cache allows that). Lines of folders no longer in files/, and
// lines that cannot be read, are dropped when the file is written.
//
// A clean-up may move thousands of folders in a row and each write rewrites the whole file:
// lines that come while the last write is recent wait and go in one write soon after (a
// write takes at most about a fifth of the time), on a serial queue of their own. Safe from
// any thread.
namespace TrashDirectorySizes {

// Adds the line of the folder `name`, just moved into files/ of the Trash folder open as
// `trashFd` (which stays the caller's).
void add(int trashFd, const QByteArray& name, std::uint64_t size, std::int64_t recordTime);

// Writes every line still waiting, and answers when they are written.
void flush();

// The size of the item `name` in the folder open as `dirFd` as `du -B1` counts it: the
// blocks of the item and of everything below it, a file of several names once. Links are
// never followed.
std::uint64_t sizeOnDisk(int dirFd, const char* name);

} // namespace TrashDirectorySizes
