#include "Platform/DirectoryEntries.h"
#include "Platform/FileManager.h"
#include "Platform/PathAtNoFollow.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Looked at before anything is removed: a copy this process may not remove whole would be
// left half removed by its own attempt, and then no longer be the copy the privileged tool
// may take.

namespace {

// EACCES or EPERM when this process may not remove one of the entries of the folder open at
// `fd` (taken over), or the folder's own entries; 0 otherwise, or when that cannot be told
// (the removal itself then reports).
int permissionToRemoveEntries(int fd) {
    struct stat folder {};
    const uid_t self = ::geteuid();
    const int refused = ::fstat(fd, &folder) != 0 ? 0
                        : ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0
                            ? (errno == EACCES || errno == EPERM ? errno : 0)
                            : 0;
    if (refused != 0) {
        ::close(fd);
        return refused;
    }
    // In a folder with the sticky bit only one's own entries go (root's go anyway).
    const bool sticky = (folder.st_mode & S_ISVTX) && folder.st_uid != self && self != 0;
    int below = 0;
    // A folder that cannot be listed, wholly or in part, is left to the removal to report.
    DirectoryEntries::forEach(fd, [&](int dirFd, const char* name) {
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        if (sticky && st.st_uid != self)
            below = EPERM;
        else if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                below = permissionToRemoveEntries(sub);
        }
        return below == 0;
    });
    return below;
}

// The same for the item at `path` (a folder with everything in it), and EROFS on a
// read-only disk.
int permissionToRemoveWhole(const QByteArray& path) {
    const PathAtNoFollow at(path);
    struct stat parent {
    }, st{};
    if (!at.isValid() || ::fstat(at.dirFd(), &parent) != 0 || !at.stat(&st))
        return 0;
    const uid_t self = ::geteuid();
    if (::faccessat(at.dirFd(), ".", W_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    if ((parent.st_mode & S_ISVTX) && parent.st_uid != self && st.st_uid != self && self != 0)
        return EPERM;
    if (!S_ISDIR(st.st_mode))
        return 0;
    const int fd = ::openat(at.dirFd(), at.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? 0 : permissionToRemoveEntries(fd);
}

} // namespace

bool FileManager::mayRemoveItemAtPath(const QByteArray& path, FileError* error) const {
    const int refused = permissionToRemoveWhole(path);
    if (refused == 0)
        return true;
    if (error)
        *error = errorForErrno(refused, true, path);
    return false;
}
