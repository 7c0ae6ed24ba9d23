#include "Removal/LinkedFiles.h"

#include "Platform/DirectoryEntries.h"
#include "Platform/PathAtNoFollow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

using Files = std::map<std::pair<std::uint64_t, std::uint64_t>, LinkedFiles::File>;

void addEntry(int dirFd, const char* name, Files* files) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
        LinkedFiles::File& file = (*files)[{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}];
        file.device = std::uint64_t(st.st_dev);
        file.inode = std::uint64_t(st.st_ino);
        file.links = std::uint64_t(st.st_nlink);
        file.size = std::int64_t(st.st_size);
        ++file.namesHere;
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DirectoryEntries::forEach(fd, [files](int folderFd, const char* entry) {
        addEntry(folderFd, entry, files);
        return true;
    });
}

} // namespace

std::vector<LinkedFiles::File> LinkedFiles::filesWithSeveralNames(const QByteArray& path) {
    Files files;
    const PathAtNoFollow at(path);
    if (at.isValid())
        addEntry(at.dirFd(), at.name(), &files);
    std::vector<File> found;
    found.reserve(files.size());
    for (const auto& [key, file] : files)
        found.push_back(file);
    return found;
}

LinkedFiles::Moved LinkedFiles::moveToTrash(std::uint64_t size, const std::vector<File>& files) {
    Moved moved;
    std::uint64_t keptElsewhere = 0;
    for (const File& file : files) {
        const auto bytes = std::uint64_t(std::max<std::int64_t>(0, file.size));
        keptElsewhere += bytes * file.namesHere;
        std::uint64_t& names = m_namesMoved[{file.device, file.inode}];
        const std::uint64_t before = names;
        names += file.namesHere;
        // Counted once: with the move that takes its last name away.
        if (names < file.links)
            ++moved.filesLeftUnderOtherNames;
        else if (before < file.links)
            moved.freedBytes += bytes;
    }
    moved.freedBytes += size > keptElsewhere ? size - keptElsewhere : 0;
    return moved;
}
