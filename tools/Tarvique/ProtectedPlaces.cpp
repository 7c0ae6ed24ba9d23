#include "ProtectedPlaces.h"

#include <cerrno>
#include <string_view>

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

// An overlay's lowerdir as it was given: layers between unescaped colons, "\x" standing for
// x (a colon in a name is "\:"); the layers after an empty piece ("::") are data-only.
void addLowerLayers(const std::string& value, OverlayLayerPaths* layers) {
    std::string layer;
    bool dataOnly = false;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value[i] == ':') {
            if (!layer.empty())
                (dataOnly ? layers->dataOnly : layers->lower).push_back(std::move(layer));
            else if (i < value.size())
                dataOnly = true;
            layer.clear();
        } else if (value[i] == '\\' && i + 1 < value.size()) {
            layer.push_back(value[++i]);
        } else {
            layer.push_back(value[i]);
        }
    }
}

// The value of the option `key` of a mount's own options, escapes kept; nothing without it.
std::optional<std::string_view> optionOf(const MountInfoEntry& mount, std::string_view key) {
    std::string_view options = mount.superOptions;
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
        if (option.size() > key.size() && option[key.size()] == '=' &&
            option.compare(0, key.size(), key) == 0)
            return option.substr(key.size() + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<OverlayLayerPaths> overlayLayersOf(const MountInfoEntry& mount) {
    if (mount.type != "overlay")
        return std::nullopt;
    OverlayLayerPaths layers;
    std::string_view options = mount.superOptions;
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = option.substr(0, equals);
        const std::string value = MountInfo::unescape(option.substr(equals + 1));
        // One path each. Kernels before 6.5 show these with their "\x" escapes undone, later
        // ones as they were given: a backslash could be read either way, so such a path is
        // one that cannot be told (an empty one).
        const std::string path = value.find('\\') == std::string::npos ? value : std::string();
        if (key == "lowerdir")
            addLowerLayers(value, &layers);
        else if (key == "upperdir")
            layers.upper = path;
        else if (key == "lowerdir+")
            layers.lower.push_back(path);
        else if (key == "datadir+")
            layers.dataOnly.push_back(path);
    }
    return layers;
}

bool isFuse(const MountInfoEntry& mount) {
    const std::string_view type = mount.type;
    return type == "fuse" || type == "fuseblk" || type.rfind("fuse.", 0) == 0 ||
           type.rfind("fuseblk.", 0) == 0;
}

std::optional<std::uint32_t> fuseOwnerOf(const MountInfoEntry& mount) {
    const std::optional<std::string_view> value = optionOf(mount, "user_id");
    if (!value || value->empty() || value->size() > 10)
        return std::nullopt;
    std::uint64_t owner = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        owner = owner * 10 + std::uint64_t(c - '0');
    }
    if (owner > 0xffffffffu)
        return std::nullopt;
    return std::uint32_t(owner);
}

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

bool Layout::showsSystemContent(const StackedMount& mount, int owner) const {
    if (!mount.known)
        return true;
    for (const Place& source : mount.sources) {
        if (kindOf(source, owner) == Kind::System)
            return true;
        // An overlay of the whole root shows /etc as its own /etc.
        if (const auto onDevice = m_regionsOfDevice.find(source.device);
            onDevice != m_regionsOfDevice.end()) {
            for (const std::size_t index : onDevice->second) {
                const Region& region = m_regions[index];
                if (region.owner != owner && region.kind == Kind::System &&
                    isAtOrBelow(region.place, source))
                    return true;
            }
        }
    }
    return false;
}

Layout Layout::make(const std::vector<MountInfoEntry>& mounts, const NamedPlaces& named,
                    const StackFinder& stackOf) {
    // A home that is or holds a system folder, or that holds all of a top-level one (a home
    // at / or at /var), gives no one that folder's content.
    std::vector<bool> isPersons(named.userHomes.size(), true);
    for (std::size_t i = 0; i < named.userHomes.size(); ++i) {
        for (const Place& place : named.system)
            isPersons[i] = isPersons[i] && !isAtOrBelow(place, named.userHomes[i]);
        for (const Place& holder : named.holders)
            isPersons[i] = isPersons[i] && !isAtOrBelow(holder, named.userHomes[i]);
    }
    // Nor does a home that lies in system content, unless below /home or /var/home: a home
    // at /etc/x or reached through a link to /etc. What is system content depends on the
    // homes (a disk mounted in a home is its person's), so the layout is made again without
    // the homes found inside it until none is; homes are few, and such homes rare.
    std::unordered_map<std::size_t, StackedMount> stacked;
    // The places of homes, found once a home in system content asks for them.
    std::optional<std::vector<Place>> homeFolders;
    for (;;) {
        Layout layout = makeWith(mounts, named, isPersons, stackOf, &stacked);
        bool dropped = false;
        for (std::size_t i = 0; i < named.userHomes.size(); ++i) {
            const Place& home = named.userHomes[i];
            if (!isPersons[i] || layout.kindOf(home, kHome) != Kind::System)
                continue;
            if (!homeFolders)
                homeFolders = placesOfHomes(mounts, named, layout, stackOf, &stacked);
            bool belowHomeFolders = false;
            for (const Place& place : *homeFolders)
                belowHomeFolders = belowHomeFolders || (home != place && isAtOrBelow(home, place));
            if (!belowHomeFolders) {
                isPersons[i] = false;
                dropped = true;
            }
        }
        if (!dropped)
            return layout;
    }
}

std::vector<Place> Layout::placesOfHomes(const std::vector<MountInfoEntry>& mounts,
                                         const NamedPlaces& named, const Layout& layout,
                                         const StackFinder& stackOf,
                                         std::unordered_map<std::size_t, StackedMount>* stacked) {
    std::vector<Place> places;
    // /home bound from a folder of /etc would make that folder a place of homes.
    if (named.homeFolder && layout.kindOf(*named.homeFolder, kHome) != Kind::System)
        places.push_back(*named.homeFolder);
    if (named.varHomeFolder) {
        // /var/home lies in /var on an atomic desktop: it is judged as if /var were none of
        // the system's, so that it counts where nothing else makes it system content (a
        // subvolume of its own mounted there), and not where it is a bind of /etc/x.
        NamedPlaces withoutVar = named;
        std::erase(withoutVar.system, named.varFolder.value_or(Place{}));
        const std::vector<bool> nobody(named.userHomes.size(), false);
        if (makeWith(mounts, withoutVar, nobody, stackOf, stacked).kindOf(*named.varHomeFolder) !=
            Kind::System)
            places.push_back(*named.varHomeFolder);
    }
    return places;
}

Layout Layout::makeWith(const std::vector<MountInfoEntry>& mounts, const NamedPlaces& named,
                        const std::vector<bool>& isPersons, const StackFinder& stackOf,
                        std::unordered_map<std::size_t, StackedMount>* stacked) {
    Layout layout;
    for (std::size_t i = 0; i < mounts.size(); ++i)
        layout.m_indexOfId.emplace(mounts[i].id, int(i));
    layout.m_named = named;
    for (const Place& place : named.system)
        layout.addRegion({place, Kind::System, kNamed});
    for (std::size_t i = 0; i < named.userHomes.size(); ++i) {
        if (isPersons[i])
            layout.addRegion({named.userHomes[i], Kind::User, kHome});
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
            const bool showsSystemFolders = holdsSystemFolder(root);
            if (kind == Kind::System && showsSystemFolders)
                kind.reset();
            // A mount is what it shows: an overlay of a system folder is system content
            // wherever it is mounted, a removable disk's place or a home too, and so is a
            // FUSE mount served for someone else. Its layers are looked for only where that
            // can change its kind.
            bool showsSystem = false;
            if (!showsSystemFolders && kind != Kind::System) {
                auto found = stacked->find(i);
                if (found == stacked->end()) {
                    if (mounts[i].type == "overlay")
                        found =
                            stacked
                                ->emplace(i, stackOf ? stackOf(mounts[i]) : StackedMount{{}, false})
                                .first;
                    else if (isFuse(mounts[i]) &&
                             (!named.asker || fuseOwnerOf(mounts[i]) != named.asker))
                        found = stacked->emplace(i, StackedMount{{}, false}).first;
                }
                showsSystem =
                    found != stacked->end() && layout.showsSystemContent(found->second, int(i));
            }
            if (!kind && !showsSystem)
                continue;
            const Kind regionKind = showsSystem ? Kind::System : *kind;
            if (regionOf[i] < 0) {
                regionOf[i] = int(layout.m_regions.size());
                layout.addRegion({root, regionKind, int(i)});
                changed = true;
            } else if (regionKind == Kind::System &&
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
