#include "SystemPlaces.h"

#include "OverlayLayers.h"
#include "PersonAsking.h"
#include "PlaceNames.h"

#include <cerrno>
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

// The components of a request's path (checked before: no ".", ".." or empty ones).
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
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
    PlaceNames names(*mounts);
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
    named.homeFolder = names.placeOf("/home", true);
    named.varHomeFolder = names.placeOf("/var/home", true);
    named.varFolder = names.placeOf("/var", false);
    if (const std::optional<PersonAsking::Person>& asker = PersonAsking::person())
        named.asker = asker->uid;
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
    // Where the layers of an overlay lie, as the kernel tells them.
    OverlayLayers overlays(names);
    *layout = ProtectedPlaces::Layout::make(
        *mounts, named, [&](const MountInfoEntry& overlay) { return overlays.of(overlay); });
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
