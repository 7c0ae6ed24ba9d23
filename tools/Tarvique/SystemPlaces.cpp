#include "SystemPlaces.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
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

// Finds the places of the system's own names (these are names the system's owner chose, not
// a request's: links are followed, the last one too) for one look at the system. Each folder
// on the way is opened once, whichever names pass it.
class NameResolver {
public:
    explicit NameResolver(const std::vector<MountInfoEntry>& mounts) : m_mounts(mounts) {}
    ~NameResolver() {
        for (auto& [path, folder] : m_folders)
            ::close(folder.fd);
    }
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // `enterLast`: a mount at the last component is entered (the place a walk reaches);
    // otherwise the place is the folder it is mounted on (a mount there lies inside it).
    // Nothing when the path leads nowhere. `leadsTo` gets what the path leads to, a mount on
    // it entered.
    std::optional<Place> placeOf(const std::string& path, bool enterLast,
                                 struct stat* leadsTo = nullptr) {
        std::vector<std::string> parts = componentsOf(path);
        for (int links = 0; links <= kMaxLinks; ++links) {
            const Folder* folder = folderAt("/", nullptr, std::string());
            std::string at;
            bool restarted = false;
            for (std::size_t i = 0; folder && i < parts.size() && !restarted; ++i) {
                const bool last = i + 1 == parts.size();
                // A folder opened for an earlier name is no link.
                if (!last || enterLast) {
                    if (const auto found = m_folders.find(at + "/" + parts[i]);
                        found != m_folders.end()) {
                        at += "/" + parts[i];
                        folder = &found->second;
                        continue;
                    }
                }
                struct stat st {};
                if (::fstatat(folder->fd, parts[i].c_str(), &st,
                              AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
                    return std::nullopt;
                if (S_ISLNK(st.st_mode)) {
                    char target[PATH_MAX];
                    const ssize_t length =
                        ::readlinkat(folder->fd, parts[i].c_str(), target, sizeof(target) - 1);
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
                    if (leadsTo)
                        *leadsTo = st;
                    return ProtectedPlaces::child(folder->place, parts[i]);
                }
                at += "/" + parts[i];
                folder = folderAt(at, folder, parts[i]);
            }
            if (!restarted) {
                if (!folder || (leadsTo && ::fstat(folder->fd, leadsTo) != 0))
                    return std::nullopt;
                return folder->place;
            }
        }
        return std::nullopt;
    }

private:
    struct Folder {
        int fd;
        std::uint64_t mount;
        Place place;
    };

    // The folder at `path`, `name` in `parent` (the root when there is none), opened once.
    const Folder* folderAt(const std::string& path, const Folder* parent, const std::string& name) {
        if (const auto found = m_folders.find(path); found != m_folders.end())
            return &found->second;
        const int fd = parent ? ::openat(parent->fd, name.c_str(),
                                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                              : ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        const std::uint64_t mount = mountIdOf(fd);
        std::optional<Place> place =
            !parent      ? ProtectedPlaces::placeOfWalk(m_mounts, {mount}, {})
            : mount == 0 ? std::nullopt
            : mount == parent->mount
                ? std::optional<Place>(ProtectedPlaces::child(parent->place, name))
                : ProtectedPlaces::rootOfMount(m_mounts, mount);
        if (!place) {
            ::close(fd);
            return nullptr;
        }
        return &m_folders.emplace(path, Folder{fd, mount, std::move(*place)}).first->second;
    }

    const std::vector<MountInfoEntry>& m_mounts;
    std::map<std::string, Folder> m_folders;
};

// The uids of people's accounts, as /etc/login.defs sets them for useradd.
void readUserIds(uid_t* first, uid_t* last) {
    *first = 1000;
    *last = 60000;
    FILE* file = std::fopen("/etc/login.defs", "re");
    if (!file)
        return;
    char line[512];
    while (std::fgets(line, sizeof(line), file)) {
        // "UID_MIN   1000"; the file is mostly comments.
        const bool isMin = std::strncmp(line, "UID_MIN", 7) == 0;
        if (!isMin && std::strncmp(line, "UID_MAX", 7) != 0)
            continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line + 7, &end, 10);
        if (end == line + 7 || value > 0x7fffffff)
            continue;
        *(isMin ? first : last) = uid_t(value);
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
    NameResolver names(*mounts);
    for (const char* path : kSystemFolders) {
        // A link among them (a merged /usr's /bin) is followed: where it leads is system
        // content too, whatever else is there.
        if (std::optional<Place> place = names.placeOf(path, false))
            named.system.push_back(std::move(*place));
    }
    for (const char* path : {"/", "/home"}) {
        if (std::optional<Place> place = names.placeOf(path, true))
            named.holders.push_back(std::move(*place));
    }
    named.removableMedia = names.placeOf("/run/media", true);
    for (const char* path : {"/home", "/var/home"}) {
        if (std::optional<Place> place = names.placeOf(path, true))
            named.desktopHomes.push_back(std::move(*place));
    }
    uid_t firstUser = 0, lastUser = 0;
    readUserIds(&firstUser, &lastUser);
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (!entry->pw_dir || entry->pw_dir[0] != '/')
            continue;
        const bool isPerson = entry->pw_uid >= firstUser && entry->pw_uid <= lastUser;
        if (isPerson && entry->pw_name && entry->pw_name[0])
            named.userNames.emplace_back(entry->pw_name);
        struct stat leadsTo {};
        std::optional<Place> home = names.placeOf(entry->pw_dir, false, &leadsTo);
        if (!home)
            continue;
        // A home not made yet may be a link someone else put in its place, or a folder of
        // theirs: only a folder of the person's own holds what is theirs.
        if (isPerson && S_ISDIR(leadsTo.st_mode) && leadsTo.st_uid == entry->pw_uid)
            named.userHomes.push_back(*home);
        named.homes.push_back(std::move(*home));
    }
    ::endpwent();
    // Where the layers of an overlay lie, found as the system's other names are: the paths
    // are those its mounter gave.
    *layout = ProtectedPlaces::Layout::make(
        *mounts, named, [&](const std::string& path) { return names.placeOf(path, true); });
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
