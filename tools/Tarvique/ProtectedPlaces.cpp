#include "ProtectedPlaces.h"

#include <cerrno>

namespace ProtectedPlaces {

namespace {

bool isAtOrBelowPath(const std::string& inner, const std::string& outer) {
    if (outer == "/")
        return true;
    return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// `path` with `rest` ("" or "/a/b") after it.
std::string joined(const std::string& path, const std::string& rest) {
    if (rest.empty())
        return path;
    return path == "/" ? rest : path + rest;
}

// Where `mount` is mounted: its mount point's place in its parent's file system. Nothing when
// the parent is not listed (the top of this namespace, or outside this process's root).
std::optional<Place> mountedOnPlace(const MountInfoEntry& mount, const MountInfoEntry& parent) {
    const std::string& point = mount.mountPoint;
    const std::string& parentPoint = parent.mountPoint;
    std::string rest;
    if (parentPoint == "/")
        rest = point == "/" ? std::string() : point;
    else if (point == parentPoint)
        rest.clear();
    else if (isAtOrBelowPath(point, parentPoint))
        rest = point.substr(parentPoint.size());
    else
        return std::nullopt;
    return Place{std::uint64_t(parent.device), joined(parent.root, rest)};
}

} // namespace

bool isAtOrBelow(const Place& inner, const Place& outer) {
    return inner.device == outer.device && isAtOrBelowPath(inner.path, outer.path);
}

Place child(const Place& place, const std::string& name) {
    return {place.device, joined(place.path, "/" + name)};
}

int Layout::indexOf(std::uint64_t mountId) const {
    if (const auto found = m_indexOfId.find(mountId); found != m_indexOfId.end())
        return found->second;
    return -1;
}

std::optional<Place> rootOfMount(const std::vector<MountInfoEntry>& mounts, std::uint64_t mountId) {
    for (const MountInfoEntry& mount : mounts) {
        if (mount.id == mountId)
            return Place{std::uint64_t(mount.device), mount.root};
    }
    return std::nullopt;
}

std::optional<Place> placeOfWalk(const std::vector<MountInfoEntry>& mounts,
                                 const std::vector<std::uint64_t>& walkMounts,
                                 const std::vector<std::string>& names) {
    if (walkMounts.empty() || walkMounts.size() != names.size() + 1)
        return std::nullopt;
    // The root: only where it is the root of a mount listed at "/" (a root that is a folder
    // inside a mount, as a chroot may have, lies at a place this table does not tell).
    std::optional<Place> place;
    for (const MountInfoEntry& mount : mounts) {
        if (mount.id == walkMounts[0] && mount.mountPoint == "/")
            place = Place{std::uint64_t(mount.device), mount.root};
    }
    for (std::size_t i = 1; place && i < walkMounts.size(); ++i) {
        if (walkMounts[i] == 0)
            return std::nullopt;
        // Another mount than the folder before: the walk crossed a mount point into its root.
        place = walkMounts[i] == walkMounts[i - 1] ? child(*place, names[i - 1])
                                                   : rootOfMount(mounts, walkMounts[i]);
    }
    return place;
}

std::optional<Layout::Kind> Layout::kindOf(const Place& place, int exceptOwner) const {
    std::optional<Kind> kind;
    std::size_t depth = 0;
    const auto onDevice = m_regionsOfDevice.find(place.device);
    if (onDevice == m_regionsOfDevice.end())
        return kind;
    for (const std::size_t index : onDevice->second) {
        const Region& region = m_regions[index];
        if (region.owner == exceptOwner || !isAtOrBelow(place, region.place))
            continue;
        const std::size_t regionDepth = region.place.path.size();
        if (!kind || regionDepth > depth || (regionDepth == depth && region.kind == Kind::System)) {
            kind = region.kind;
            depth = regionDepth;
        }
    }
    return kind;
}

void Layout::addRegion(Region region) {
    m_regionsOfDevice[region.place.device].push_back(m_regions.size());
    m_regions.push_back(std::move(region));
}

Layout Layout::make(const std::vector<MountInfoEntry>& mounts, const NamedPlaces& named) {
    Layout layout;
    layout.m_mounts = mounts;
    for (std::size_t i = 0; i < mounts.size(); ++i)
        layout.m_indexOfId.emplace(mounts[i].id, int(i));
    layout.m_named = named;
    for (const Place& place : named.system)
        layout.addRegion({place, Kind::System, -1});
    // A home that is or holds a system folder, or that holds all of a top-level one (a home
    // at / or at /var), gives no one that folder's content.
    for (const Place& home : named.userHomes) {
        bool holdsSystem = false;
        for (const Place& place : named.system)
            holdsSystem = holdsSystem || isAtOrBelow(place, home);
        for (const Place& holder : named.holders)
            holdsSystem = holdsSystem || isAtOrBelow(holder, home);
        if (!holdsSystem)
            layout.addRegion({home, Kind::User, -1});
    }

    // Where each mount is mounted, and which are removable disks.
    const std::size_t count = mounts.size();
    std::vector<std::optional<Place>> mountedOn(count);
    std::vector<bool> isDisk(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const int parent = layout.indexOf(mounts[i].parentId);
        if (parent < 0 || std::size_t(parent) == i)
            continue;
        mountedOn[i] = mountedOnPlace(mounts[i], mounts[std::size_t(parent)]);
        if (!mountedOn[i])
            continue;
        layout.m_mountedOn.push_back(*mountedOn[i]);
        const std::optional<Place>& media = named.removableMedia;
        if (!media || mountedOn[i]->device != media->device ||
            MountInfo::isPseudoType(mounts[i].type))
            continue;
        // <media>/<user>/<name>, the user one of the password database.
        const std::string& path = mountedOn[i]->path;
        const std::string prefix = media->path == "/" ? "/" : media->path + "/";
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size() ||
            rest.find('/', slash + 1) != std::string::npos)
            continue;
        for (const std::string& user : named.userNames)
            isDisk[i] = isDisk[i] || (user.size() == slash && rest.compare(0, slash, user) == 0);
    }

    const auto holdsSystemFolder = [&](const Place& place) {
        for (const Place& system : named.system) {
            if (isAtOrBelow(system, place))
                return true;
        }
        return false;
    };
    // Each mount's region takes the kind of the place it is mounted at (a removable disk's:
    // user content). The kinds of later mounts depend on earlier ones' in any order, so this
    // runs until nothing changes; a region only ever becomes a region, or turns from user to
    // system content, so that is soon.
    std::vector<int> regionOf(count, -1);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (!mountedOn[i])
                continue;
            const Place root{std::uint64_t(mounts[i].device), mounts[i].root};
            std::optional<Kind> kind =
                isDisk[i] ? std::optional<Kind>(Kind::User) : layout.kindOf(*mountedOn[i]);
            // A mount never makes system content a user's.
            if (kind == Kind::User && layout.kindOf(root, int(i)) == Kind::System)
                kind = Kind::System;
            // A second view of the file system holding the system folders (all of the root
            // bound under /var for a container) shows them, and they are known already; the
            // rest of it is what it is at its own place.
            if (kind == Kind::System && holdsSystemFolder(root))
                kind.reset();
            if (!kind)
                continue;
            if (regionOf[i] < 0) {
                regionOf[i] = int(layout.m_regions.size());
                layout.addRegion({root, *kind, int(i)});
                changed = true;
            } else if (*kind == Kind::System &&
                       layout.m_regions[std::size_t(regionOf[i])].kind != Kind::System) {
                layout.m_regions[std::size_t(regionOf[i])].kind = Kind::System;
                changed = true;
            }
        }
    }
    return layout;
}

Answer judge(const ItemFacts& item, const Layout& layout) {
    const Place place = child(item.parent, item.name);
    const NamedPlaces& named = layout.named();
    for (const Place& home : named.homes) {
        if (place == home)
            return Answer::Home;
    }
    for (const Place& holder : named.holders) {
        if (item.parent == holder)
            return Answer::DirectlyInHolder;
    }
    if (layout.kindOf(place) == Layout::Kind::System)
        return Answer::SystemContent;
    if (item.isFolder) {
        for (const Place& home : named.homes) {
            if (isAtOrBelow(home, place))
                return Answer::HoldsProtected;
        }
        for (const Layout::Region& region : layout.regions()) {
            if (region.kind == Layout::Kind::System && isAtOrBelow(region.place, place))
                return Answer::HoldsProtected;
        }
    }
    if (item.isMountPoint)
        return Answer::MountPoint;
    if (item.isFolder) {
        for (const Place& mountPoint : layout.mountedOn()) {
            if (isAtOrBelow(mountPoint, place))
                return Answer::MountBelow;
        }
    }
    return Answer::Allowed;
}

int errnoOf(Answer answer) {
    switch (answer) {
    case Answer::Allowed:
        return 0;
    case Answer::MountPoint:
    case Answer::MountBelow:
        return EBUSY;
    case Answer::SystemContent:
    case Answer::DirectlyInHolder:
    case Answer::Home:
    case Answer::HoldsProtected:
        break;
    }
    return EPERM;
}

const char* describe(Answer answer) {
    switch (answer) {
    case Answer::Allowed:
        return "allowed";
    case Answer::SystemContent:
        return "system content";
    case Answer::DirectlyInHolder:
        return "directly in / or /home";
    case Answer::Home:
        return "a home";
    case Answer::HoldsProtected:
        return "holds a home or system content";
    case Answer::MountPoint:
        return "a mount point";
    case Answer::MountBelow:
        return "a mount point inside";
    }
    return "?";
}

} // namespace ProtectedPlaces
