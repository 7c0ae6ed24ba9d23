#include "Removal/LinkedFiles.h"

#include "Platform/DirectoryEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

using Files = std::map<std::pair<std::uint64_t, std::uint64_t>, LinkedFiles::File>;

// `below`: the entry lies below the item (a folder) that is about to move.
void addEntry(int dirFd, const char* name, Files* files, bool below) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
        LinkedFiles::File& file = (*files)[{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}];
        file.device = std::uint64_t(st.st_dev);
        file.inode = std::uint64_t(st.st_ino);
        file.links = std::uint64_t(st.st_nlink);
        file.size = std::int64_t(st.st_size);
        file.changeTimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        // Below a folder that moves, it stays as it is; the item itself is the caller's.
        if (below)
            file.changeTimeAfterNs = file.changeTimeNs;
        ++file.namesHere;
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DirectoryEntries::forEach(fd, [files](int folderFd, const char* entry) {
        addEntry(folderFd, entry, files, true);
        return true;
    });
}

} // namespace

std::vector<LinkedFiles::File> LinkedFiles::filesWithSeveralNames(int dirFd, const char* name) {
    Files files;
    addEntry(dirFd, name, &files, false);
    std::vector<File> found;
    found.reserve(files.size());
    for (const auto& [key, file] : files)
        found.push_back(file);
    return found;
}

namespace {

// The names of each file (device, inode) that runs of this process moved to the Trash, with
// the file's change time right after the last of those moves.
struct Trashed {
    std::uint64_t names = 0;
    std::int64_t changeTimeNs = 0;
};
std::mutex s_trashedMutex;
std::map<std::pair<std::uint64_t, std::uint64_t>, Trashed> s_trashed;

} // namespace

LinkedFiles::Moved LinkedFiles::moveToTrash(std::uint64_t size, const std::vector<File>& files) {
    Moved moved;
    std::uint64_t keptElsewhere = 0;
    std::lock_guard lock(s_trashedMutex);
    for (const File& file : files) {
        const auto bytes = std::uint64_t(std::max<std::int64_t>(0, file.size));
        keptElsewhere += bytes * file.namesHere;
        const std::pair key{file.device, file.inode};
        std::uint64_t& names = m_namesMoved[key];
        // The names an earlier run moved still lie in the Trash only while nothing moved the
        // file's change time since.
        if (names == 0) {
            if (const auto earlier = s_trashed.find(key);
                earlier != s_trashed.end() && earlier->second.changeTimeNs == file.changeTimeNs)
                names = earlier->second.names;
        }
        const std::uint64_t before = names;
        names += file.namesHere;
        if (file.changeTimeAfterNs && names < file.links)
            s_trashed[key] = Trashed{names, *file.changeTimeAfterNs};
        else
            s_trashed.erase(key);
        // Counted once: with the move that takes its last name away.
        if (names < file.links)
            ++moved.filesLeftUnderOtherNames;
        else if (before < file.links)
            moved.freedBytes += bytes;
    }
    moved.freedBytes += size > keptElsewhere ? size - keptElsewhere : 0;
    return moved;
}
