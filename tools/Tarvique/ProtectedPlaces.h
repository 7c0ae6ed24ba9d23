#pragma once

#include "Platform/MountInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Where the privileged tool may remove, decided by where things lie in their file system, not
// by the path a request names nor by the mounts there were when the tool started.
//
// A place is a file system and a path from that file system's own root. The same folder has
// one place however it is reached: /etc/ssh, a bind mount of /etc/ssh at /srv/x and
// /mnt/pool/@/etc/ssh on a second mount of a btrfs volume all lie at (the volume,
// "/@/etc/ssh"). Every mount shows a region of a file system (its root) at a place of
// another one (where it is mounted).
//
// The rule, for one request, on the mounts as they are then:
// - system content is what lies in the system folders (/bin ... /var) in the file system that
//   holds them, and every region a mount shows inside system content (a separate /boot,
//   /var or /var/log partition, the tmpfs on /run, what an automount point at /efi mounts on
//   itself), however it is reached. A mount that shows all of the file system holding the
//   system folders (the whole root bound under /var for a container) adds nothing: those
//   folders are known already, and the rest of it is what it is at its own place;
// - a mount that shows content of other places as its own (an overlay shows its layers) is
//   system content when any of those places is, or holds some, or cannot be told: an
//   overlay whose upper layer lies in /etc is system content wherever it is mounted. Its
//   layers are the folders the kernel uses, not what the text of its options leads to now
//   (OverlayLayers.h). A FUSE mount served for anyone but the person asking (the table names
//   its owner) shows what its server chooses: its sources cannot be told. The person's own
//   FUSE mounts act with their own rights, and are judged by where they lie;
// - user content inside it is the content of a person's home, and a file system mounted at
//   /run/media/<user>/<name> (udisks' removable disks). A home of the password database is a
//   person's when the folder its path leads to (links followed) is a real folder owned by
//   that person and lies in no system content, apart from the places where desktops keep
//   homes (below /home and /var/home, as an atomic desktop does; /home only where it is no
//   system content itself, /var/home where it is none but /var's). A home that leads into /etc
//   (a home at /etc/x, one reached through a link to /etc, a home not made yet that someone
//   else turned into a link) is no one's. A mount can never make system content a user's: a
//   bind of /etc/ssh at /run/media/<user>/x stays system content;
// - where places of both kinds hold an item, the one nearest to it counts; at the same place
//   system content wins;
// - never removed: system content; anything directly in / or in /home (as the request's walk
//   reaches them); a home of the password database, or a folder holding one or holding system
//   content; a mount point, or a folder with a mount point anywhere inside it, in any mount of
//   its file system.
namespace ProtectedPlaces {

struct Place {
    std::uint64_t device = 0; // as mountinfo gives the file system
    std::string path;         // from the file system's root: "/" or "/a/b"

    bool operator==(const Place&) const = default;
};

// True when `inner` is `outer` or lies below it (a whole component: "/etcx" is not in "/etc").
bool isAtOrBelow(const Place& inner, const Place& outer);
// `place` with one more component.
Place child(const Place& place, const std::string& name);

// The layers of an overlay as its options name them (escapes undone), top first.
struct OverlayLayerPaths {
    std::vector<std::string> lower;    // the layers the merged view shows (lowerdir, lowerdir+)
    std::vector<std::string> dataOnly; // layers only metacopy files take their data from
    // upperdir: nothing for a read-only overlay, "" for one that cannot be read.
    std::optional<std::string> upper;
};

// The layers of an overlay; nothing for any other mount.
std::optional<OverlayLayerPaths> overlayLayersOf(const MountInfoEntry& mount);

// True for a FUSE mount (its content is what the process serving it answers).
bool isFuse(const MountInfoEntry& mount);
// The owner a FUSE mount's table entry names (user_id=); nothing when it names none.
std::optional<std::uint32_t> fuseOwnerOf(const MountInfoEntry& mount);

// The places a stacked mount (an overlay) shows: its layers as the kernel uses them.
struct StackedMount {
    std::vector<Place> sources;
    // False when they cannot be told: the mount is then taken for system content.
    bool known = true;
};

// Tells the layers of the overlay `mount` (SystemPlaces asks the kernel).
using StackFinder = std::function<StackedMount(const MountInfoEntry&)>;

// The place of the root of the mount `mountId`; nothing for a mount not in the table.
std::optional<Place> rootOfMount(const std::vector<MountInfoEntry>& mounts, std::uint64_t mountId);

// The place of the folder a walk from the root reached: `walkMounts` holds the mount of
// every folder it opened (the root first), `names` the names it opened them by. Nothing when
// a mount is unknown to the table (gone since) or the root is not the root of a mount.
std::optional<Place> placeOfWalk(const std::vector<MountInfoEntry>& mounts,
                                 const std::vector<std::uint64_t>& walkMounts,
                                 const std::vector<std::string>& names);

// The places the rule starts from, found on the system by their names (SystemPlaces.h).
struct NamedPlaces {
    // /bin ... /var as they lie in the file system holding them (a mount on one of them is
    // not crossed: it is inside), and where those that are links lead.
    std::vector<Place> system;
    // "/" and "/home", as a walk reaches them (a separate /home partition: its root).
    std::vector<Place> holders;
    // Every home of the password database, wherever it leads.
    std::vector<Place> homes;
    // The homes of people (not of system accounts) whose path leads to a real folder of
    // theirs (SystemPlaces checks the owner): their content is user content unless it lies
    // in system content outside the places of homes below.
    std::vector<Place> userHomes;
    // /home and /var/home, as a walk reaches them, and /var as it lies: a person's home below
    // /home or /var/home is the person's even where it lies in system content (/var/home on an
    // atomic desktop). /home counts only where it is no system content itself (bound from a
    // folder of /etc it gives nothing), /var/home only where it is none but by lying in /var.
    std::optional<Place> homeFolder;
    std::optional<Place> varHomeFolder;
    std::optional<Place> varFolder;
    // /run/media, and the names of the password database: a file system mounted at
    // <that>/<user>/<name> is a removable disk.
    std::optional<Place> removableMedia;
    std::vector<std::string> userNames;
    // The person asking: their own FUSE mounts are judged by where they lie, anyone else's
    // (root's too) show what cannot be told. Nothing: every FUSE mount is someone else's.
    std::optional<std::uint32_t> asker;
};

// The system and user content of one mount table.
class Layout final {
public:
    enum class Kind { System, User };
    struct Region {
        Place place;
        Kind kind;
        int owner; // the mount that shows it (its index), kNamed or kHome
    };

    // `stackOf` tells the layers of overlays; it is asked only about those of an overlay that
    // is not system content already by where it is mounted (a container's, under /var/lib).
    // Without it every overlay is system content.
    static Layout make(const std::vector<MountInfoEntry>& mounts, const NamedPlaces& named,
                       const StackFinder& stackOf = {});

    // Who made a region that no mount shows: a named place, or a person's home.
    static constexpr int kNamed = -1;
    static constexpr int kHome = -3;

    // What holds the place: the nearest region at or above it (System at a tie), leaving out
    // the regions of `exceptOwner` (a mount's index, or kHome for every home); nothing for a
    // place in no region.
    std::optional<Kind> kindOf(const Place& place, int exceptOwner = -2) const;

    const std::vector<Region>& regions() const { return m_regions; }
    const std::vector<Place>& mountedOn() const { return m_mountedOn; }
    const NamedPlaces& named() const { return m_named; }

private:
    // The layout with the homes of `named.userHomes` that `isPersons` marks. `stacked` keeps
    // the sources of the overlays found so far, by their index in `mounts`.
    static Layout makeWith(const std::vector<MountInfoEntry>& mounts, const NamedPlaces& named,
                           const std::vector<bool>& isPersons, const StackFinder& stackOf,
                           std::unordered_map<std::size_t, StackedMount>* stacked);
    // The places of homes of `named` (/home, /var/home) that count as such on `layout`.
    static std::vector<Place> placesOfHomes(const std::vector<MountInfoEntry>& mounts,
                                            const NamedPlaces& named, const Layout& layout,
                                            const StackFinder& stackOf,
                                            std::unordered_map<std::size_t, StackedMount>* stacked);
    int indexOf(std::uint64_t mountId) const;
    void addRegion(Region region);
    // True when a stacked mount shows system content: one of its sources lies in some, holds
    // some, or is unknown.
    bool showsSystemContent(const StackedMount& mount, int owner) const;

    std::unordered_map<std::uint64_t, int> m_indexOfId;
    NamedPlaces m_named;
    std::vector<Region> m_regions;
    // The regions of each file system, by their index.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_regionsOfDevice;
    // Where each mount is mounted, where its parent is known.
    std::vector<Place> m_mountedOn;
};

// What one request's walk found.
struct ItemFacts {
    Place parent;              // the folder holding the item, as the walk reached it
    std::string name;          // the item's name in it
    bool isFolder = false;     // as it is now (false when it is not there)
    bool isMountPoint = false; // another mount than its folder's shows at the item
};

enum class Answer {
    Allowed,
    SystemContent,    // lies in system content
    DirectlyInHolder, // a top-level folder, or a folder directly in /home
    Home,             // a home of the password database
    HoldsProtected,   // a folder holding a home or system content
    MountPoint,       // the item is a mount point
    MountBelow,       // a folder with a mount point inside, in any mount of its file system
};

// The rule. Pure: the same facts and layout give the same answer.
Answer judge(const ItemFacts& item, const Layout& layout);

// The errno value the tool answers with: 0, EPERM, or EBUSY for mount points.
int errnoOf(Answer answer);
const char* describe(Answer answer);

} // namespace ProtectedPlaces
