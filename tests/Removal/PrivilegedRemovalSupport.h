#pragma once

// Shared by the tests that start the real privileged tool.
#include "Removal/ScannedCopy.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivilegedRemovalSupport {

using Identity = ScannedCopy;

inline QString toolPath() {
    return QCoreApplication::applicationDirPath() + "/../app/Tarvique";
}

inline bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

inline std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The file clock (the one change times are stamped with) once it has moved on from now:
// everything changed before the call has an earlier change time.
inline std::int64_t fileClockAfterNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const std::int64_t start = nanoseconds(now);
    std::int64_t later = start;
    while (later == start) {
        ::usleep(1000);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        later = nanoseconds(now);
    }
    return later;
}

// The entries below the folder open at `fd` (taken over), as a scan lists them.
inline void listBelow(int fd, const std::string& prefix, std::vector<ScannedCopy::Entry>* out) {
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        struct stat st {};
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            std::strcmp(name, ".DS_Store") == 0 || std::strcmp(name, "Thumbs.db") == 0 ||
            std::strcmp(name, ".localized") == 0 ||
            ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            out->push_back({prefix + name, false, st.st_size});
        } else if (S_ISDIR(st.st_mode)) {
            out->push_back({prefix + name, true, 0});
            listBelow(::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW),
                      prefix + name + "/", out);
        }
    }
    ::closedir(dir);
}

// The item's identity (links not followed) without a folder's entries: for requests that
// must be refused before the tool looks inside (a system folder is not walked).
inline Identity shallowIdentityOf(const QByteArray& path) {
    Identity identity;
    identity.path = path.toStdString();
    struct stat st {
    }, parent{};
    if (::lstat(path.constData(), &st) != 0)
        return identity;
    identity.isFolder = S_ISDIR(st.st_mode);
    identity.device = std::uint64_t(st.st_dev);
    identity.inode = std::uint64_t(st.st_ino);
    identity.changeTimeNs = nanoseconds(st.st_ctim);
    if (!identity.isFolder) {
        identity.size = st.st_size;
        identity.modificationTimeNs = nanoseconds(st.st_mtim);
    }
    const QByteArray parentPath = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    if (::stat(parentPath.constData(), &parent) == 0) {
        identity.parentDevice = std::uint64_t(parent.st_dev);
        identity.parentInode = std::uint64_t(parent.st_ino);
    }
    return identity;
}

// What a scan would have recorded of the item at `path` now (links not followed); an
// identity that matches nothing when nothing is there.
inline Identity identityOf(const QByteArray& path) {
    Identity identity = shallowIdentityOf(path);
    if (identity.isFolder && identity.inode != 0) {
        identity.recordedAtNs = fileClockAfterNow();
        listBelow(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW), std::string(),
                  &identity.entries);
        std::sort(identity.entries.begin(), identity.entries.end());
    }
    return identity;
}

} // namespace PrivilegedRemovalSupport
