#include "Platform/DirectoryEntries.h"

#include "Platform/ReadProgress.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace DirectoryEntries {

int forEach(int fd, const std::function<bool(int dirFd, const char* name)>& visit) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Never 0: the caller must not take an unlisted folder for an empty one.
        const int err = errno != 0 ? errno : EIO;
        ::close(fd);
        return err;
    }
    int failure = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failure = errno;
            break;
        }
        // Each entry read is a step that answered: a disk that stops answering shows as none.
        ReadProgress::note();
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!visit(::dirfd(dir), name))
            break;
    }
    ::closedir(dir);
    return failure;
}

} // namespace DirectoryEntries
