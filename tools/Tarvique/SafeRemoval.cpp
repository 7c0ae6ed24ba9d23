#include "SafeRemoval.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Never removed nor walked through, under whatever path they are reached. Their place in a
// system's root is how they are found when the tool starts; from then on only their device
// and inode count.
const char* const kSystemFolders[] = {"/bin",   "/boot",  "/dev",    "/efi", "/etc",  "/lib",
                                      "/lib32", "/lib64", "/libx32", "/opt", "/proc", "/run",
                                      "/sbin",  "/sys",   "/usr",    "/var"};

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

FileId idOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

bool contains(const std::vector<FileId>& ids, const FileId& id) {
    for (const FileId& each : ids) {
        if (each == id)
            return true;
    }
    return false;
}

struct Protected {
    std::vector<FileId> systemFolders;
    // Walked through, but nothing directly inside is removed.
    std::vector<FileId> holders;
};

Protected& protectedFolders() {
    static Protected folders;
    return folders;
}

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

// The folders that are someone's home: every home of the password database, as it resolves
// (links followed, but no automounted home mounted just to be looked at).
std::vector<FileId> homeFolders() {
    std::vector<FileId> homes;
    struct stat st {};
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (entry->pw_dir && entry->pw_dir[0] == '/' &&
            ::fstatat(AT_FDCWD, entry->pw_dir, &st, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(st.st_mode))
            homes.push_back(idOf(st));
    }
    ::endpwent();
    return homes;
}

// The mount a descriptor lies on; 0 where the kernel cannot tell.
std::uint64_t mountIdOf(int dirFd, const char* name) {
    struct statx stx {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) != 0 ||
        !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// The mount points of this process's namespace, unescaped ("\040" is a space).
int readMountPoints(std::vector<std::string>* points) {
    FILE* file = std::fopen("/proc/self/mountinfo", "re");
    if (!file)
        return errno ? errno : EIO;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (::getline(&line, &capacity, file) > 0) {
        // "id parent major:minor root mount-point options ...": the fifth field.
        const char* field = line;
        for (int i = 0; i < 4 && field; ++i) {
            field = std::strchr(field, ' ');
            if (field)
                ++field;
        }
        if (!field)
            continue;
        std::string point;
        for (const char* c = field; *c && *c != ' ' && *c != '\n'; ++c) {
            if (c[0] == '\\' && c[1] >= '0' && c[1] <= '3' && c[2] >= '0' && c[2] <= '7' &&
                c[3] >= '0' && c[3] <= '7') {
                point.push_back(char((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0')));
                c += 3;
            } else {
                point.push_back(*c);
            }
        }
        points->push_back(std::move(point));
    }
    std::free(line);
    std::fclose(file);
    return 0;
}

// EBUSY when something is mounted at `path` or anywhere below it.
int checkNoMountAtOrBelow(const std::string& path) {
    std::vector<std::string> points;
    if (const int error = readMountPoints(&points); error != 0)
        return error;
    const std::string below = path + "/";
    for (const std::string& point : points) {
        if (point == path || point.compare(0, below.size(), below) == 0)
            return EBUSY;
    }
    return 0;
}

// EPERM when a folder the check saw below the copy is a system folder or someone's home.
int checkSeenFolders(const std::vector<ScannedCopy::SeenEntry>& seen,
                     const std::vector<FileId>& homes) {
    for (const ScannedCopy::SeenEntry& entry : seen) {
        const FileId id{dev_t(entry.device), ino_t(entry.inode)};
        if (entry.isFolder &&
            (contains(protectedFolders().systemFolders, id) || contains(homes, id)))
            return EPERM;
    }
    return 0;
}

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

void protectSystemFolders() {
    Protected& folders = protectedFolders();
    folders = {};
    struct stat st {};
    for (const char* path : kSystemFolders) {
        // Both the entry itself and where it leads (a merged /usr makes /bin a link).
        if (::fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
            S_ISDIR(st.st_mode))
            folders.systemFolders.push_back(idOf(st));
        if (::fstatat(AT_FDCWD, path, &st, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(st.st_mode))
            folders.systemFolders.push_back(idOf(st));
    }
    for (const char* path : {"/", "/home"}) {
        if (::fstatat(AT_FDCWD, path, &st, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(st.st_mode))
            folders.holders.push_back(idOf(st));
    }
}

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
    const Protected& folders = protectedFolders();
    int parentFd = -1;
    std::string name;
    bool throughLink = false;
    // Every folder on the way, whatever its name here.
    const int walked =
        ScannedCopy::openParentOf(path, &parentFd, &name, &throughLink, [&](int folderFd) {
            struct stat st {};
            if (::fstat(folderFd, &st) != 0)
                return errno;
            return contains(folders.systemFolders, idOf(st)) ? EPERM : 0;
        });
    if (walked != 0)
        return throughLink ? ELOOP : walked;
    const Fd parent(parentFd);
    struct stat parentSt {
    }, st{};
    if (::fstat(parentFd, &parentSt) != 0)
        return errno;
    if (contains(folders.holders, idOf(parentSt)))
        return EPERM;
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return ELOOP;
        const std::vector<FileId> homes = homeFolders();
        if (contains(folders.systemFolders, idOf(st)) || contains(folders.holders, idOf(st)) ||
            contains(homes, idOf(st)))
            return EPERM;
        if (S_ISDIR(st.st_mode)) {
            const std::uint64_t mountId = mountIdOf(parentFd, name.c_str());
            const std::uint64_t parentMountId = mountIdOf(parentFd, "");
            if (st.st_dev != parentSt.st_dev ||
                (mountId != 0 && parentMountId != 0 && mountId != parentMountId))
                return EBUSY;
            if (const int mounted = checkNoMountAtOrBelow(path); mounted != 0)
                return mounted;
        }
    }

    // The whole recorded identity, the item's own change time included, before the claim
    // (which sets that time).
    int readError = 0;
    std::vector<ScannedCopy::SeenEntry> seen;
    if (const int refusal =
            refusalOf(copy.stateAt(parentFd, name.c_str(), &readError, false, &seen), readError);
        refusal != 0)
        return refusal;
    const std::vector<FileId> homes = homeFolders();
    if (const int refusal = checkSeenFolders(seen, homes); refusal != 0)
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
    if (refusal == 0)
        refusal = checkSeenFolders(seen, homes);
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
