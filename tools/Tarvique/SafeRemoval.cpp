#include "SafeRemoval.h"

#include "SystemPlaces.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int refusalOf(ScannedCopy::DiskState state, int readError) {
    switch (state) {
    case ScannedCopy::DiskState::Unchanged:
        return 0;
    case ScannedCopy::DiskState::Gone:
        return ENOENT;
    case ScannedCopy::DiskState::DiskNotReachable:
        return ENODEV;
    case ScannedCopy::DiskState::Unreadable:
        return readError ? readError : EIO;
    case ScannedCopy::DiskState::Changed:
        break;
    }
    return ESTALE;
}

// A name no one else uses in the folder: the claimed item is reached only under it.
std::string privateName() {
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof(random), 0) != ssize_t(sizeof(random)))
        ::getentropy(random, sizeof(random));
    std::string name = ".tarvique-claim-";
    static const char kHex[] = "0123456789abcdef";
    for (const unsigned char byte : random) {
        name.push_back(kHex[byte >> 4]);
        name.push_back(kHex[byte & 15]);
    }
    return name;
}

bool isSameEntry(int dirFd, const char* name, const ScannedCopy::SeenEntry& entry) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           std::uint64_t(st.st_dev) == entry.device && std::uint64_t(st.st_ino) == entry.inode &&
           (entry.isFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

// Removes the entries of `seen` from `*next` on that lie below `prefix` (the folder open at
// `dirFd`); the check listed them parents first, each folder's entries right after it.
// Each goes only while it is still the item the check saw; a folder only once empty, so
// whatever was put in it since stays, and with it the folder. Answers 0 or the errno value
// of the first refusal or failure, where it stops.
int removeSeen(int dirFd, const std::string& prefix,
               const std::vector<ScannedCopy::SeenEntry>& seen, std::size_t* next) {
    while (*next < seen.size() && seen[*next].relativePath.compare(0, prefix.size(), prefix) == 0) {
        const ScannedCopy::SeenEntry& entry = seen[(*next)++];
        const std::string name = entry.relativePath.substr(prefix.size());
        if (!isSameEntry(dirFd, name.c_str(), entry))
            return ESTALE;
        if (!entry.isFolder) {
            if (::unlinkat(dirFd, name.c_str(), 0) != 0)
                return errno;
            continue;
        }
        const Fd sub(
            ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (sub.get() < 0)
            return errno;
        if (::fstat(sub.get(), &st) != 0 || std::uint64_t(st.st_ino) != entry.inode ||
            std::uint64_t(st.st_dev) != entry.device)
            return ESTALE;
        if (const int failure = removeSeen(sub.get(), entry.relativePath + '/', seen, next);
            failure != 0)
            return failure;
        if (!isSameEntry(dirFd, name.c_str(), entry))
            return ESTALE;
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
            return errno == ENOTEMPTY || errno == EEXIST ? ESTALE : errno;
    }
    return 0;
}

// Gives the claimed item its name back; where that name was taken in the meantime, it keeps
// the private one rather than replace anything.
void putBack(int parentFd, const std::string& claimed, const std::string& name) {
    if (::renameat2(parentFd, claimed.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) != 0)
        std::fprintf(stderr, "Tarvique: %s left as %s: %s\n", name.c_str(), claimed.c_str(),
                     std::strerror(errno));
}

} // namespace

namespace SafeRemoval {

int checkPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return EINVAL;
    if (path.size() >= PATH_MAX || path.find('\0') != std::string::npos)
        return ENAMETOOLONG;
    if (path == "/")
        return EPERM;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..")
            return EINVAL;
        start = slash + 1;
    }
    return 0;
}

int removeCopy(const ScannedCopy& copy) {
    const std::string& path = copy.path;
    if (const int refusal = checkPath(path); refusal != 0)
        return refusal;
    int parentFd = -1;
    std::string name;
    bool throughLink = false;
    // The mount of every folder on the way: where the item lies is told from them.
    std::vector<std::uint64_t> walkMounts;
    const int walked =
        ScannedCopy::openParentOf(path, &parentFd, &name, &throughLink, [&](int folderFd) {
            walkMounts.push_back(SystemPlaces::mountIdOf(folderFd));
            return 0;
        });
    if (walked != 0)
        return throughLink ? ELOOP : walked;
    const Fd parent(parentFd);
    struct stat st {};
    const bool exists = ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // System content, homes, top-level folders, mount points: on the mounts as they are now.
    if (const int refusal =
            SystemPlaces::check(path, walkMounts, parentFd, name, exists && S_ISDIR(st.st_mode));
        refusal != 0)
        return refusal;
    if (exists && S_ISLNK(st.st_mode))
        return ELOOP;

    // The whole recorded identity, the item's own change time included, before the claim
    // (which sets that time).
    int readError = 0;
    std::vector<ScannedCopy::SeenEntry> seen;
    if (const int refusal =
            refusalOf(copy.stateAt(parentFd, name.c_str(), &readError, false, &seen), readError);
        refusal != 0)
        return refusal;
    // The claim: from here on the item is reached only under a name that nobody else
    // knows of, and it is checked again under that name, so that whatever was swapped in
    // before the rename is found here, put back and refused.
    const std::string claimed = privateName();
    if (::renameat2(parentFd, name.c_str(), parentFd, claimed.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
    seen.clear();
    int refusal =
        refusalOf(copy.stateAt(parentFd, claimed.c_str(), &readError, true, &seen), readError);
    if (refusal != 0) {
        putBack(parentFd, claimed, name);
        // Gone or moved away under its private name is a change all the same.
        return refusal == ENOENT || refusal == ENODEV ? ESTALE : refusal;
    }

    if (!copy.isFolder) {
        if (::unlinkat(parentFd, claimed.c_str(), 0) == 0)
            return 0;
        refusal = errno;
        putBack(parentFd, claimed, name);
        return refusal;
    }
    const Fd folder(
        ::openat(parentFd, claimed.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folderSt {};
    if (folder.get() < 0 || ::fstat(folder.get(), &folderSt) != 0)
        refusal = errno;
    else if (std::uint64_t(folderSt.st_dev) != copy.device ||
             std::uint64_t(folderSt.st_ino) != copy.inode)
        refusal = ESTALE;
    std::size_t next = 0;
    if (refusal == 0)
        refusal = removeSeen(folder.get(), std::string(), seen, &next);
    if (refusal == 0 && ::unlinkat(parentFd, claimed.c_str(), AT_REMOVEDIR) != 0)
        refusal = errno == ENOTEMPTY || errno == EEXIST ? ESTALE : errno;
    if (refusal != 0)
        putBack(parentFd, claimed, name);
    return refusal;
}

} // namespace SafeRemoval
