#include "SafeRemoval.h"

#include "Removal/ClaimedRemoval.h"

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

ClaimedRemoval::Outcome removeCopy(const ScannedCopy& copy,
                                   const std::function<bool(const std::string&)>& claimed) {
    const auto refused = [](int error) {
        ClaimedRemoval::Outcome outcome;
        outcome.error = error;
        return outcome;
    };
    const std::string& path = copy.path;
    if (const int refusal = checkPath(path); refusal != 0)
        return refused(refusal);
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
        return refused(throughLink ? ELOOP : walked);
    const Fd parent(parentFd);
    struct stat parentSt {
    }, st{};
    if (::fstat(parentFd, &parentSt) != 0)
        return refused(errno);
    if (contains(folders.holders, idOf(parentSt)))
        return refused(EPERM);
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return refused(ELOOP);
        const std::vector<FileId> homes = homeFolders();
        if (contains(folders.systemFolders, idOf(st)) || contains(folders.holders, idOf(st)) ||
            contains(homes, idOf(st)))
            return refused(EPERM);
        if (S_ISDIR(st.st_mode)) {
            const std::uint64_t mountId = mountIdOf(parentFd, name.c_str());
            const std::uint64_t parentMountId = mountIdOf(parentFd, "");
            if (st.st_dev != parentSt.st_dev ||
                (mountId != 0 && parentMountId != 0 && mountId != parentMountId))
                return refused(EBUSY);
            if (const int mounted = checkNoMountAtOrBelow(path); mounted != 0)
                return refused(mounted);
        }
    }

    // The whole recorded identity, the item's own change time included, before the claim
    // (which sets that time).
    int readError = 0;
    std::vector<ScannedCopy::SeenEntry> seen;
    if (const int refusal =
            refusalOf(copy.stateAt(parentFd, name.c_str(), &readError, false, &seen), readError);
        refusal != 0)
        return refused(refusal);
    const std::vector<FileId> homes = homeFolders();
    if (const int refusal = checkSeenFolders(seen, homes); refusal != 0)
        return refused(refusal);

    // The claim, the check again under the private name, and the removal of only what that
    // check saw: the application's own removal step. Whatever swapped in before the rename
    // is found there, put back and refused.
    ClaimedRemoval::Hooks hooks;
    hooks.claimed = claimed;
    hooks.vetSeen = [&](const std::vector<ScannedCopy::SeenEntry>& seenNow) {
        return checkSeenFolders(seenNow, homes);
    };
    ClaimedRemoval::Outcome outcome = ClaimedRemoval::removeCopy(parentFd, name, copy, hooks);
    // Gone or moved away under its private name is a change all the same.
    if (outcome.result == ClaimedRemoval::Result::Gone) {
        outcome.result = ClaimedRemoval::Result::Changed;
        outcome.error = ESTALE;
    }
    return outcome;
}

} // namespace SafeRemoval
