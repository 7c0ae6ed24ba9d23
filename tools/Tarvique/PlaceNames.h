#pragma once

#include "ProtectedPlaces.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

// Finds where the system's own names lead now: /etc, the homes of the password database, the
// layers an overlay was mounted with. These are names the system's owner chose, never a
// request's, so they resolve as the kernel resolves a path: every link is followed, the last
// one too, and ".." steps back from where the name led so far (after a link into /etc,
// "/srv/link/../x" is /etc's x, not /srv/x). Each folder on the way is opened once for one
// look at the system, whichever names pass it, and stays open until the look ends.
// One thread; one object per look (nothing is kept from one request to the next).
class PlaceNames final {
public:
    // A folder a name led to: open (O_PATH), the mount it was reached on and its place.
    struct Folder {
        int fd = -1;
        std::uint64_t mount = 0;
        ProtectedPlaces::Place place;
    };

    explicit PlaceNames(const std::vector<MountInfoEntry>& mounts) : m_mounts(mounts) {}
    ~PlaceNames();
    PlaceNames(const PlaceNames&) = delete;
    PlaceNames& operator=(const PlaceNames&) = delete;

    // The place `path` (absolute) leads to. `enterLast`: a mount at its last component is
    // entered (the place a walk reaches); otherwise the place is that entry of the folder
    // holding it (a mount there lies inside it). Nothing when the path leads nowhere. `leadsTo`
    // gets what it leads to, a mount on it entered.
    std::optional<ProtectedPlaces::Place> placeOf(const std::string& path, bool enterLast,
                                                  struct stat* leadsTo = nullptr);
    // The folder `path` (absolute) leads to, a mount at its end entered; nullptr when it
    // leads to no folder. Valid while this object lives.
    const Folder* folderOf(const std::string& path);

    const std::vector<MountInfoEntry>& mounts() const { return m_mounts; }

private:
    // Where `path` leads: the folder it ends in, or, when `enterLast` is false and it ends in
    // a name that is no link, the folder holding that name (`lastName` and `lastStat` get it).
    const Folder* resolve(const std::string& path, bool enterLast, std::string* lastName,
                          struct stat* lastStat);
    // The folder reached as `name` in `parent` by the way `key`, opened once; the root when
    // there is no parent.
    const Folder* folderAt(const std::string& key, const Folder* parent, const std::string& name);

    const std::vector<MountInfoEntry>& m_mounts;
    // By the way a walk reached them from the root, no link and no ".." in it: "/a/b".
    std::map<std::string, Folder> m_folders;
};
