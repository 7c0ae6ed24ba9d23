#pragma once

#include "PlaceNames.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>

// The layers of an overlay as the kernel uses them, which its options' text does not tell:
// the paths there are those its mounter gave, and they may lead elsewhere now (a link on the
// way re-pointed since the mount, a bind of /etc unmounted with a plain folder left in its
// place). The kernel tells which real file an item of the merged view is: its file handle
// (AT_HANDLE_FID, Linux 6.6) carries the real file's own handle, the uuid of the file system
// holding it, and whether it lies in the upper layer. So each folder the options' paths lead
// to now is taken for a layer only when the kernel confirms it:
// - the upper layer: the merged root's real folder is the upper layer's root, and it must be
//   the very folder the upperdir path leads to (the same file system, the same handle);
// - a lower layer: an entry of the folder its path leads to, absent from the upper layer,
//   must be what the merged view shows under that name (a folder, or a file of one name, so
//   that only the layer's root holds it): the merged view shows the entry of the topmost
//   layer holding the name, so the folder is the root of a layer of this overlay. Each lower
//   path confirmed so, as distinct folders, the paths are all of its layers.
// Where that cannot be confirmed (no entry of a layer shows, a file system without a uuid,
// data-only layers, an older kernel), the layers cannot be told, and the overlay counts as
// system content. The work folder is not judged: the kernel only stages changes there.
// One per look at the system (it keeps what it found for each file system).
class OverlayLayers final {
public:
    explicit OverlayLayers(PlaceNames& names) : m_names(names) {}

    ProtectedPlaces::StackedMount of(const MountInfoEntry& overlay);

private:
    using Uuid = std::array<unsigned char, 16>;
    // An item of a merged view as the kernel's handle tells it.
    struct RealFile {
        bool upper = false;
        Uuid uuid{};
        int type = 0;
        std::string handle;
    };

    // The merged root of the overlay (its device), reached by a mount of all of it.
    const PlaceNames::Folder* rootOf(const MountInfoEntry& overlay);
    static std::optional<RealFile> realFileOf(int mergedFd, const char* name);
    // True when `name` in `folder` ("": the folder) is the real file `real`.
    bool isReal(const RealFile& real, const PlaceNames::Folder& folder, const char* name);
    // True when an entry of `layer` shows in the merged view `root` as it is.
    bool showsThrough(const PlaceNames::Folder& root, const PlaceNames::Folder* upper,
                      const PlaceNames::Folder& layer);
    std::optional<Uuid> uuidOf(const PlaceNames::Folder& folder);

    PlaceNames& m_names;
    std::map<std::uint64_t, std::optional<Uuid>> m_uuids;
};
