/*
 * Removes a file or a folder tree depth first without crossing onto another device, answering 0 or
 * an errno value and setting *writing to tell a failed removal (or a folder on another device)
 * from a failed look.
 */
#include "RemoveTree.h"

#include "Platform/DirectoryEntries.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(bool* writing, bool isWriting, int error) {
    if (writing)
        *writing = isWriting;
    return error;
}

} // namespace

int removeTreeAt(int dirFd, const char* name, dev_t device, bool* writing) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(writing, false, errno);
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 ? 0 : fail(writing, true, errno);
    // A folder with another device is another file system mounted here; it is refused with EXDEV
    // and not entered.
    if (st.st_dev != device)
        return fail(writing, true, EXDEV);
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(writing, false, errno);
    int failure = 0;
    const int listing = DirectoryEntries::forEach(fd, [&](int folderFd, const char* entry) {
        failure = removeTreeAt(folderFd, entry, device, writing);
        return failure == 0;
    });
    if (listing != 0)
        failure = fail(writing, false, listing);
    if (failure != 0)
        return failure;
    // Reached only when every entry was removed, so the folder is empty by now.
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 ? 0 : fail(writing, true, errno);
}
