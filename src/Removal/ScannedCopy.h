#pragma once

#include "FileTree/RenewedChangeTime.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class DuplicateItem;

// What one copy looked like when it was scanned, and the one re-check that tells whether
// the item at its path still is that copy. Both the application and the privileged tool
// link this file (the tool runs as root and has no Qt: plain C++ over the C library here);
// the tool gets a copy over its channel (encode(), decode()) and runs the same check.
//
// A copy's recorded identity: its path; the device and inode of the folder holding it; for
// the item itself its device, inode, kind and change time, and for a file its size and
// modification time. For a folder copy, every entry below it (relative path, kind, a file's
// size) and the time from which a change below counts (`recordedAtNs`): an entry whose change
// time is that late or later may have changed after the scan compared it. Writing, renaming
// or linking an entry, and putting its times back by hand, all set its change time to the
// kernel's clock, so an entry listed with its scanned name, kind and size and an earlier
// change time is the entry the scan compared.
struct ScannedCopy {
    // One entry below a scanned folder, by its path relative to that folder.
    struct Entry {
        std::string relativePath;
        bool isFolder = false;
        std::int64_t size = 0; // files only

        bool operator==(const Entry&) const = default;
        bool operator<(const Entry& other) const { return relativePath < other.relativePath; }
    };
    // An entry as the check found it on disk: what a remover may then take, and nothing else,
    // and only while it still looks like this.
    struct SeenEntry {
        std::string relativePath;
        bool isFolder = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modificationTimeNs = 0;
        std::int64_t changeTimeNs = 0;
        // Immutable or append-only: nobody may remove it (or, for a folder, its entries).
        bool locked = false;
    };

    std::string path;
    bool isFolder = false;
    std::int64_t size = 0;                          // files: the logical size
    std::optional<std::int64_t> modificationTimeNs; // files: st_mtim when the group was formed
    // Which item the path held when the group was formed (0 when it could not be read):
    // a copy replaced in place, a hard link or a bind mount of another copy shows here.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::int64_t> changeTimeNs; // st_ctim, nanoseconds since 1970
    // Folders: an entry below whose change time is this or later counts as changed.
    std::optional<std::int64_t> recordedAtNs;
    std::vector<Entry> entries; // folders: every entry below, sorted
    // Folders: files with several names whose change time this application's own removal of
    // another of their names moved (the chain of its renewals from the time the first of
    // them found, before, to the one the last left, after), sorted by device and inode. An
    // entry changed at or after `recordedAtNs` is still the entry the scan compared when it
    // is one of these files exactly as the last renewal left it (device, inode, size,
    // modification and change time) and the chain began before the folder was recorded:
    // nobody else changed it in between. Anyone's later change moves its change time again.
    std::vector<RenewedChangeTime> renewedFiles;
    // The folder that held the copy (0 when it could not be read): a copy missing from it
    // is gone only while the folder is still this one.
    std::uint64_t parentDevice = 0;
    std::uint64_t parentInode = 0;

    bool operator==(const ScannedCopy&) const = default;

    // Taken from a copy of the result model. Main thread. Nothing for a copy that has left
    // its group (no node, no path). Not in the privileged tool.
    static std::shared_ptr<const ScannedCopy> snapshot(const DuplicateItem& item);

    // What the disk shows at `path` now.
    enum class DiskState {
        Unchanged,        // still this copy
        Changed,          // something else is there, or the path now runs through a link
        Gone,             // its folder is still the scanned one, and the name is missing there
        DiskNotReachable, // the folder that held it vanished or is another one (a disk taken
                          // away, a mount gone): the copy is not known to be gone
        Unreadable,       // it cannot be told: a look-up failed otherwise (errno given)
    };

    // Unchanged when the item at `path` is still this copy: the same item (device, inode,
    // change time), a regular file of the scanned size and modification time, or a folder
    // whose entries, all the way down, are the scanned ones, none changed since (the names
    // that never become nodes, such as ".DS_Store", are not listed but must be unchanged
    // regular files too). A link, a device or another file system or mount inside counts as
    // a change, a folder inside that cannot be read as Unreadable. A copy whose identity
    // could not be recorded is never Unchanged. Never follows a symbolic link, neither at the
    // path nor on the way to it. `error` gets the errno value of an Unreadable answer. Any
    // thread.
    // `fresh`: every look asks the file system itself, past what the kernel keeps of it (a
    // network or FUSE disk, a mirror of another folder, may answer from its cache).
    // `itemFound`, when given, gets what the look at the item itself saw (zeroed when nothing
    // could be read there).
    DiskState stateOnDisk(int* error = nullptr, bool fresh = false,
                          struct stat* itemFound = nullptr) const;
    bool isUnchangedOnDisk() const { return stateOnDisk() == DiskState::Unchanged; }

    // The same check of the entry `name` in the open folder `parentFd` (an O_PATH descriptor
    // will do). `claimed`: the entry was renamed by the caller since the copy was recorded,
    // which sets its own change time, so that one is not compared (the caller compared it
    // before). `seen` gets every entry below a folder found unchanged, parents before
    // children; `itemFound` what the look at the item itself saw.
    DiskState stateAt(int parentFd, const char* name, int* error, bool claimed = false,
                      std::vector<SeenEntry>* seen = nullptr, bool fresh = false,
                      struct stat* itemFound = nullptr) const;
    // The item itself only, without a folder's entries: the same item (device, inode, kind,
    // change time), a file of the scanned size and modification time. A folder copy's
    // entries are checked apart (after its claim, stateAt with `claimed`).
    DiskState itemStateAt(int parentFd, const char* name, int* error) const;

    // True when the open folder `folderFd` is the one that held the copy when it was recorded
    // (never for a copy whose folder could not be read then).
    bool isInScannedFolder(int folderFd) const;

    // What the renewals `renewed` (sorted by device and inode, each the whole chain of this
    // application's renewals of one file) change of this record: a file copy that recorded a
    // change time of the chain takes its end, a folder copy keeps those that began before it
    // was recorded and may be its entries (renewedFiles). Nothing set: nothing changes.
    struct Renewal {
        std::optional<std::int64_t> changeTimeNs;
        std::optional<std::vector<RenewedChangeTime>> renewedFiles;
        bool changesAnything() const { return changeTimeNs || renewedFiles; }
    };
    Renewal renewalFrom(const std::vector<RenewedChangeTime>& renewed) const;
    // Takes renewalFrom(renewed); answers whether the copy changed.
    bool takeRenewals(const std::vector<RenewedChangeTime>& renewed);
    void take(Renewal renewal);

    // The same item as `other` was when both were recorded (device and inode).
    bool isSameItemAs(const ScannedCopy& other) const {
        return inode != 0 && device == other.device && inode == other.inode;
    }

    // Opens the folder holding the absolute `path` one component at a time from the root,
    // never following a link, and gives its descriptor (O_PATH, the caller closes it) and
    // the last component. `visit`, when given, is called with every folder opened on the way,
    // the root first and the parent last; an answer other than 0 stops the walk with that
    // errno value. Answers 0 or the errno value of the failure; `throughLink` tells that a
    // folder on the way is now a symbolic link. EINVAL for a relative path, an empty
    // component, "." or "..".
    template <typename Visit>
    static int openParentOf(const std::string& path, int* parentFd, std::string* name,
                            bool* throughLink, Visit&& visit);
    static int openParentOf(const std::string& path, int* parentFd, std::string* name,
                            bool* throughLink) {
        return openParentOf(path, parentFd, name, throughLink, [](int) { return 0; });
    }

    // The copy as bytes for the privileged tool's channel, and back. decode() answers nothing
    // for bytes that are not a whole, well-formed copy; `error` then gets ENAMETOOLONG for a
    // path or an entry's relative path longer than a path may be, EINVAL for anything else.
    std::string encode() const;
    static std::optional<ScannedCopy> decode(const unsigned char* bytes, std::size_t size,
                                             int* error = nullptr);

private:
    static int openStep(int dirFd, const char* name, bool* throughLink);
    // The item's own part of the checks; `out` gets what it found.
    DiskState itemStateOf(int parentFd, const char* name, int* error, bool claimed, bool fresh,
                          struct stat* out) const;
};

template <typename Visit>
int ScannedCopy::openParentOf(const std::string& path, int* parentFd, std::string* name,
                              bool* throughLink, Visit&& visit) {
    *parentFd = -1;
    *throughLink = false;
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return EINVAL;
    std::vector<std::string> parts;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        if (parts.back().empty() || parts.back() == "." || parts.back() == "..")
            return EINVAL;
        start = slash + 1;
    }
    if (parts.empty())
        return EINVAL;
    int fd = openStep(-1, "/", throughLink);
    if (fd < 0)
        return errno;
    for (std::size_t i = 0;; ++i) {
        if (const int stop = visit(fd); stop != 0) {
            ::close(fd);
            return stop;
        }
        if (i + 1 == parts.size())
            break;
        const int next = openStep(fd, parts[i].c_str(), throughLink);
        const int error = errno;
        ::close(fd);
        if (next < 0)
            return error;
        fd = next;
    }
    *parentFd = fd;
    *name = parts.back();
    return 0;
}
