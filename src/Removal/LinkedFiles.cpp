#include "Removal/LinkedFiles.h"

#include "Platform/DirectoryEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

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

// Counts into `names` the names of files with several names at or below the entry `name` of
// the open folder `dirFd`, never following a link.
void countNames(int dirFd, const char* name,
                std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t>* names) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        if (st.st_nlink > 1)
            ++(*names)[{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}];
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DirectoryEntries::forEach(fd, [names](int folderFd, const char* entry) {
        countNames(folderFd, entry, names);
        return true;
    });
}

} // namespace

std::vector<LinkedFiles::File> LinkedFiles::filesWithSeveralNames(int dirFd, const char* name) {
    Files files;
    addEntry(dirFd, name, &files);
    std::vector<File> found;
    found.reserve(files.size());
    for (const auto& [key, file] : files)
        found.push_back(file);
    return found;
}

LinkedFiles::Moved LinkedFiles::moveToTrash(std::uint64_t size, const std::vector<File>& files,
                                            const QByteArray& movedTo) {
    Moved moved;
    std::uint64_t keptElsewhere = 0;
    for (const File& file : files)
        keptElsewhere += std::uint64_t(std::max<std::int64_t>(0, file.size)) * file.namesHere;
    moved.freedBytes = size > keptElsewhere ? size - keptElsewhere : 0;
    if (files.empty())
        return moved;
    const qsizetype slash = movedTo.lastIndexOf('/');
    const QByteArray trash = slash > 0 ? movedTo.left(slash) : QByteArray();
    const auto known = m_namesInTrash.find(trash);
    // Read once per Trash, just after this move: what it holds then counts, this move's
    // names included, whoever put the others there.
    const bool read = known == m_namesInTrash.end();
    std::map<Key, std::uint64_t>& names = m_namesInTrash[trash];
    if (read && !trash.isEmpty()) {
        const int fd = ::open(trash.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            DirectoryEntries::forEach(fd, [&names](int folderFd, const char* entry) {
                countNames(folderFd, entry, &names);
                return true;
            });
        }
    }
    for (const File& file : files) {
        std::uint64_t& inTrash = names[{file.device, file.inode}];
        // The Trash read just now already holds this move's names, unless it could not be
        // read at all.
        if (!read || inTrash < file.namesHere)
            inTrash += file.namesHere;
        const std::uint64_t before = inTrash - file.namesHere;
        // Counted once: with the move that takes its last name away.
        if (inTrash < file.links)
            ++moved.filesLeftUnderOtherNames;
        else if (before < file.links)
            moved.freedBytes += std::uint64_t(std::max<std::int64_t>(0, file.size));
    }
    return moved;
}
