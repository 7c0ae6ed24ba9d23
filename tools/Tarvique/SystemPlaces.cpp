#include "SystemPlaces.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemPlaces {

namespace {

using ProtectedPlaces::Place;

// Never removed, however reached: found by these names in this system's root for each
// request.
const char* const kSystemFolders[] = {"/bin",   "/boot",  "/dev",    "/efi", "/etc",  "/lib",
                                      "/lib32", "/lib64", "/libx32", "/opt", "/proc", "/run",
                                      "/sbin",  "/sys",   "/usr",    "/var"};

// Links followed while a named place is found: a merged /usr makes /bin one, an atomic
// desktop /home and /opt.
constexpr int kMaxLinks = 16;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The components of an absolute path, "." dropped and ".." taking the one before away.
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    return parts;
}

std::string joinedPath(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path += "/" + parts[i];
    return path.empty() ? "/" : path;
}

// The place of a path of this system, links followed, the last one too (these are names the
// system's owner chose, not a request's). `enterLast`: a mount at the last component is entered
// (the place a walk reaches); otherwise the place is the folder it is mounted on (a mount there
// lies inside it). Nothing when the path leads nowhere.
std::optional<Place> placeOfName(const std::vector<MountInfoEntry>& mounts, const std::string& path,
                                 bool enterLast) {
    std::vector<std::string> parts = componentsOf(path);
    for (int links = 0; links <= kMaxLinks; ++links) {
        Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0)
            return std::nullopt;
        std::vector<std::uint64_t> walkMounts{mountIdOf(folder.get())};
        bool restarted = false;
        for (std::size_t i = 0; i < parts.size() && !restarted; ++i) {
            const bool last = i + 1 == parts.size();
            struct stat st {};
            if (::fstatat(folder.get(), parts[i].c_str(), &st,
                          AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
                return std::nullopt;
            if (S_ISLNK(st.st_mode)) {
                char target[PATH_MAX];
                const ssize_t length =
                    ::readlinkat(folder.get(), parts[i].c_str(), target, sizeof(target) - 1);
                if (length <= 0)
                    return std::nullopt;
                const std::string to(target, std::size_t(length));
                std::string next = to[0] == '/' ? to : joinedPath(parts, i) + "/" + to;
                for (std::size_t j = i + 1; j < parts.size(); ++j)
                    next += "/" + parts[j];
                parts = componentsOf(next);
                restarted = true;
                continue;
            }
            if (last && !enterLast) {
                const std::optional<Place> parent = ProtectedPlaces::placeOfWalk(
                    mounts, walkMounts, std::vector<std::string>(parts.begin(), parts.begin() + i));
                if (!parent)
                    return std::nullopt;
                return ProtectedPlaces::child(*parent, parts[i]);
            }
            folder.reset(::openat(folder.get(), parts[i].c_str(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.get() < 0)
                return std::nullopt;
            walkMounts.push_back(mountIdOf(folder.get()));
        }
        if (!restarted)
            return ProtectedPlaces::placeOfWalk(mounts, walkMounts, parts);
    }
    return std::nullopt;
}

// The uids of people's accounts, as /etc/login.defs sets them for useradd.
void readUserIds(uid_t* first, uid_t* last) {
    *first = 1000;
    *last = 60000;
    FILE* file = std::fopen("/etc/login.defs", "re");
    if (!file)
        return;
    char line[512];
    while (std::fgets(line, sizeof(line), file)) {
        char key[64] = {};
        unsigned long value = 0;
        if (std::sscanf(line, " %63s %lu", key, &value) != 2 || value > 0x7fffffff)
            continue;
        if (std::strcmp(key, "UID_MIN") == 0)
            *first = uid_t(value);
        else if (std::strcmp(key, "UID_MAX") == 0)
            *last = uid_t(value);
    }
    std::fclose(file);
}

} // namespace

std::uint64_t mountIdOf(int dirFd, const char* name) {
    struct statx stx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

int readLayout(std::vector<MountInfoEntry>* mounts, ProtectedPlaces::Layout* layout) {
    if (const int error = MountInfo::read(mounts); error != 0)
        return error;
    ProtectedPlaces::NamedPlaces named;
    for (const char* path : kSystemFolders) {
        // A link among them (a merged /usr's /bin) is followed: where it leads is system
        // content too, whatever else is there.
        if (std::optional<Place> place = placeOfName(*mounts, path, false))
            named.system.push_back(std::move(*place));
    }
    for (const char* path : {"/", "/home"}) {
        if (std::optional<Place> place = placeOfName(*mounts, path, true))
            named.holders.push_back(std::move(*place));
    }
    named.removableMedia = placeOfName(*mounts, "/run/media", true);
    uid_t firstUser = 0, lastUser = 0;
    readUserIds(&firstUser, &lastUser);
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (!entry->pw_dir || entry->pw_dir[0] != '/')
            continue;
        const bool isPerson = entry->pw_uid >= firstUser && entry->pw_uid <= lastUser;
        if (isPerson && entry->pw_name && entry->pw_name[0])
            named.userNames.emplace_back(entry->pw_name);
        std::optional<Place> home = placeOfName(*mounts, entry->pw_dir, false);
        if (!home)
            continue;
        if (isPerson)
            named.userHomes.push_back(*home);
        named.homes.push_back(std::move(*home));
    }
    ::endpwent();
    *layout = ProtectedPlaces::Layout::make(*mounts, named);
    return 0;
}

int check(const std::string& path, const std::vector<std::uint64_t>& walkMounts, int parentFd,
          const std::string& name, bool isFolder, ProtectedPlaces::Answer* answer) {
    // Read after the walk, so that whatever the walk mounted (an automount point it went
    // through) is in it; the open folders keep their mounts from going away.
    std::vector<MountInfoEntry> mounts;
    ProtectedPlaces::Layout layout;
    if (const int error = readLayout(&mounts, &layout); error != 0)
        return error;
    std::vector<std::string> names = componentsOf(path);
    if (names.empty())
        return EINVAL;
    names.pop_back();
    const std::optional<Place> parent = ProtectedPlaces::placeOfWalk(mounts, walkMounts, names);
    if (!parent)
        return EPERM;
    ProtectedPlaces::ItemFacts item;
    item.parent = *parent;
    item.name = name;
    item.isFolder = isFolder;
    const std::uint64_t itemMount = mountIdOf(parentFd, name.c_str());
    item.isMountPoint = itemMount != 0 && itemMount != walkMounts.back();
    const ProtectedPlaces::Answer result = ProtectedPlaces::judge(item, layout);
    if (answer)
        *answer = result;
    return ProtectedPlaces::errnoOf(result);
}

} // namespace SystemPlaces
