/*
 * Turns absolute paths into places by walking them one name at a time from "/", following symbolic
 * links by hand, and keeping each folder passed as an O_PATH descriptor cached under the way that
 * reached it. resolve does the walk; folderAt opens and caches each folder and gives it a place
 * from its mount id. A folder on its parent's mount becomes the parent's child; any other becomes
 * the root of its mount. placeOf may stop short of the last name, and folderOf always enters it.
 */
#include "PlaceNames.h"

#include "SystemPlaces.h"

#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace {

using ProtectedPlaces::Place;

// Links followed while one name is found: a merged /usr makes /bin one, an atomic desktop
// /home and /opt.
constexpr int kMaxLinks = 16;

// The components of a path, "." and empty ones dropped; ".." is kept, to be taken where the
// path has led by then.
std::deque<std::string> componentsOf(const std::string& path) {
    // For example "/usr//./lib/../bin" gives usr, lib, .., bin; the ".." is not folded here,
    // because where it leads depends on links met on the way.
    std::deque<std::string> parts;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

} // namespace

// Each cached descriptor is closed here, so any Folder pointer handed out by this object must not
// be used after it is gone.
PlaceNames::~PlaceNames() {
    for (auto& [key, folder] : m_folders)
        ::close(folder.fd);
}

// A last name that is a link is followed by resolve, so leadsTo gets the stat of the entry it
// finally leads to, never of the link. When the walk ends on a folder, as for "/" or a path ending
// in "..", the folder's own place is returned and leadsTo comes from fstat of its descriptor.
std::optional<Place> PlaceNames::placeOf(const std::string& path, bool enterLast,
                                         struct stat* leadsTo) {
    std::string lastName;
    struct stat lastStat {};
    const Folder* folder = resolve(path, enterLast, &lastName, &lastStat);
    if (!folder)
        return std::nullopt;
    if (!lastName.empty()) {
        if (leadsTo)
            *leadsTo = lastStat;
        return ProtectedPlaces::child(folder->place, lastName);
    }
    if (leadsTo && ::fstat(folder->fd, leadsTo) != 0)
        return std::nullopt;
    return folder->place;
}

const PlaceNames::Folder* PlaceNames::folderOf(const std::string& path) {
    std::string lastName;
    struct stat lastStat {};
    return resolve(path, true, &lastName, &lastStat);
}

// ".." pops the chain of folders actually passed rather than asking the file system. So "/a/l/.."
// with l pointing to "/x/y" becomes x, y, .. from the root and ends at /x, not /a.
const PlaceNames::Folder* PlaceNames::resolve(const std::string& path, bool enterLast,
                                              std::string* lastName, struct stat* lastStat) {
    lastName->clear();
    if (path.empty() || path[0] != '/')
        return nullptr;
    const Folder* root = folderAt(std::string(), nullptr, std::string());
    if (!root)
        return nullptr;
    // The folders the path has led through, the root first, and the way to each.
    std::vector<const Folder*> chain{root};
    std::vector<std::string> ways{std::string()};
    std::deque<std::string> todo = componentsOf(path);
    int links = 0;
    while (!todo.empty()) {
        const std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == "..") {
            // Above the root is the root.
            if (chain.size() > 1) {
                chain.pop_back();
                ways.pop_back();
            }
            continue;
        }
        const bool last = todo.empty();
        std::string way = ways.back() + "/" + part;
        // A folder opened for an earlier name is no link.
        if (!last || enterLast) {
            if (const auto found = m_folders.find(way); found != m_folders.end()) {
                chain.push_back(&found->second);
                ways.push_back(std::move(way));
                continue;
            }
        }
        struct stat st {};
        // A name that cannot be stat'ed, for example a missing one, makes the whole path
        // unresolvable; AT_NO_AUTOMOUNT keeps the look from triggering an automount.
        if (::fstatat(chain.back()->fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) !=
            0)
            return nullptr;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length =
                ::readlinkat(chain.back()->fd, part.c_str(), target, sizeof(target) - 1);
            // The count spans the whole walk: the seventeenth link met by one path fails it,
            // whichever names the links sit at.
            if (length <= 0 || ++links > kMaxLinks)
                return nullptr;
            const std::string to(target, std::size_t(length));
            std::deque<std::string> next = componentsOf(to);
            // The target's names go in front of the names still to walk, so "/a/l/c" with l
            // pointing to "m/n" goes on with m, n, c from /a.
            next.insert(next.end(), todo.begin(), todo.end());
            todo = std::move(next);
            // An absolute target starts again at the root; a relative one in the folder
            // holding the link.
            if (to[0] == '/') {
                chain.resize(1);
                ways.resize(1);
            }
            continue;
        }
        // Only reached when the last name is not a link, so lastName always names a non-link entry
        // in the folder returned.
        if (last && !enterLast) {
            *lastName = part;
            *lastStat = st;
            return chain.back();
        }
        // O_DIRECTORY and O_NOFOLLOW make this fail for anything but a folder, so a file met
        // before the last name ends the walk with nullptr.
        const Folder* folder = folderAt(way, chain.back(), part);
        if (!folder)
            return nullptr;
        chain.push_back(folder);
        ways.push_back(std::move(way));
    }
    return chain.back();
}

// The root is cached under the empty key. Its place comes from walking the mount table. For other
// folders, a mount id of 0 gives no place; a mount equal to the parent's gives the parent's child;
// anything else gives the root of that mount.
const PlaceNames::Folder* PlaceNames::folderAt(const std::string& key, const Folder* parent,
                                               const std::string& name) {
    if (const auto found = m_folders.find(key); found != m_folders.end())
        return &found->second;
    const int fd =
        parent ? ::openat(parent->fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
               : ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const std::uint64_t mount = SystemPlaces::mountIdOf(fd);
    std::optional<Place> place =
        !parent                  ? ProtectedPlaces::placeOfWalk(m_mounts, {mount}, {})
        : mount == 0             ? std::nullopt
        : mount == parent->mount ? std::optional<Place>(ProtectedPlaces::child(parent->place, name))
                                 : ProtectedPlaces::rootOfMount(m_mounts, mount);
    // Nothing is cached on failure and the descriptor is closed, so a later call opens the folder
    // afresh.
    if (!place) {
        ::close(fd);
        return nullptr;
    }
    return &m_folders.emplace(key, Folder{fd, mount, std::move(*place)}).first->second;
}
