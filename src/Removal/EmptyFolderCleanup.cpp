#include "Removal/EmptyFolderCleanup.h"

#include "Platform/PathAtNoFollow.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kFolderLeftovers[] = {".DS_Store", "Thumbs.db", ".localized"};

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

// The folder at `at` as it is now: no entry listed (its leftovers are
// names the scan never lists), and anything changed below from now on counts as a change.
std::shared_ptr<const ScannedCopy> identityNow(const PathAtNoFollow& at, const QByteArray& path) {
    struct stat st {
    }, parent{};
    if (!at.stat(&st) || !S_ISDIR(st.st_mode) || ::fstat(at.dirFd(), &parent) != 0)
        return nullptr;
    // The clock the kernel stamps change times with: whatever changes from now on gets this
    // time or a later one.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    auto copy = std::make_shared<ScannedCopy>();
    copy->path.assign(path.constData(), std::size_t(path.size()));
    copy->isFolder = true;
    copy->device = std::uint64_t(st.st_dev);
    copy->inode = std::uint64_t(st.st_ino);
    copy->changeTimeNs = nanoseconds(st.st_ctim);
    copy->recordedAtNs = nanoseconds(now);
    copy->parentDevice = std::uint64_t(parent.st_dev);
    copy->parentInode = std::uint64_t(parent.st_ino);
    return copy;
}

} // namespace

bool EmptyFolderCleanup::isEmptyFolderCanHaveFiles(const FileManager& fileManager,
                                                   const QByteArray& path,
                                                   QList<QByteArray>* leftovers) {
    QList<QByteArray> names;
    FileError error;
    // Only a real folder, never one reached through a link.
    if (fileManager.attributesOfItemAtPath(path).kind != FileKind::Folder ||
        !fileManager.contentsOfDirectoryAtPath(path, &names, &error))
        return false;
    for (const QByteArray& name : names) {
        if (std::none_of(std::begin(kFolderLeftovers), std::end(kFolderLeftovers),
                         [&](const char* leftover) { return name == leftover; }))
            return false;
    }
    if (leftovers)
        *leftovers = names;
    return true;
}

bool EmptyFolderCleanup::deleteEmptyFolder(const QByteArray& path,
                                           const QList<QByteArray>& leftovers, FileError* error,
                                           std::shared_ptr<const ScannedCopy>* asListed,
                                           const std::atomic<bool>* stop) {
    *asListed = nullptr;
    const auto stopped = [&] {
        if (!stop || !stop->load())
            return false;
        *error = FileManager::errorForErrno(ECANCELED, true, path);
        return true;
    };
    const PathAtNoFollow at(path);
    if (!at.isValid()) {
        *error = FileManager::errorForErrno(at.isThroughLink() ? ELOOP : at.error(), false, path);
        return false;
    }
    bool removed = true;
    const int dirFd =
        ::openat(at.dirFd(), at.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        *error = FileManager::errorForErrno(errno, false, path);
        removed = false;
    } else {
        for (const QByteArray& name : leftovers) {
            if (stopped()) {
                ::close(dirFd);
                return false;
            }
            if (::unlinkat(dirFd, name.constData(), 0) != 0 && errno != ENOENT) {
                *error = FileManager::errorForErrno(errno, true, path + '/' + name);
                removed = false;
                break;
            }
        }
        ::close(dirFd);
        if (removed && stopped())
            return false;
        if (removed && ::unlinkat(at.dirFd(), at.name(), AT_REMOVEDIR) != 0) {
            *error = FileManager::errorForErrno(errno, true, path);
            removed = false;
        }
    }
    // As the attempt left it: a leftover it did remove changed the folder.
    if (!removed)
        *asListed = identityNow(at, path);
    return removed;
}
