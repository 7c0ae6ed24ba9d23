#pragma once

#include <functional>

// The one loop over a folder's entries. Plain C++ over the C library, no Qt: the privileged
// tool links it too (through the re-check of a scanned copy).
namespace DirectoryEntries {

// Calls `visit(dirFd, name)` with every entry of the folder open at `fd` but "." and "..",
// in the order the file system lists them, until `visit` answers false. `dirFd` is the
// folder's own descriptor, for the *at() calls on `name`; `name` is valid during the call
// only. Takes `fd` over and closes it. Answers 0, or the errno value of the failure that
// ended the listing early (the folder could not be listed, or reading it failed); a stop
// asked by `visit` is no failure.
int forEach(int fd, const std::function<bool(int dirFd, const char* name)>& visit);

} // namespace DirectoryEntries
