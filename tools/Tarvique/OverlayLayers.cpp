#include "OverlayLayers.h"

#include "Platform/DirectoryEntries.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using ProtectedPlaces::StackedMount;

// Not in every C library's headers yet.
constexpr int kHandleFid = 0x200; // AT_HANDLE_FID: a handle to tell files apart, not to open
struct FsUuid {
    unsigned char length;
    unsigned char uuid[16];
};
const unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid); // FS_IOC_GETFSUUID (Linux 6.5)

// An overlay's handle (the kernel's on-disk format of a copy-up origin, kept stable for the
// layers written with it): three bytes of padding in the newer of its two kinds, then
// version 0, magic 0xfb, its length, flags, the real handle's type, the real file system's
// uuid and the real handle.
constexpr int kOverlayHandleV0 = 0xfb;
constexpr int kOverlayHandleV1 = 0xf8;
constexpr unsigned char kOverlayMagic = 0xfb;
constexpr unsigned char kRealIsUpper = 4;
constexpr unsigned char kKnownFlags = 1 | 2 | kRealIsUpper;
constexpr std::size_t kOverlayHeader = 5 + 16;

// How many entries of a lower layer are tried before it is given up as one that cannot be
// told: the first one not in the upper layer mostly shows.
constexpr int kEntriesTried = 64;

struct Handle {
    int type = 0;
    std::string bytes;
};

std::optional<Handle> handleOf(int dirFd, const char* name, int flags) {
    alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(dirFd, name, handle, &mountId, flags | (*name ? 0 : AT_EMPTY_PATH)) !=
        0)
        return std::nullopt;
    return Handle{handle->handle_type,
                  std::string(reinterpret_cast<const char*>(handle->f_handle),
                              std::min<std::size_t>(handle->handle_bytes, MAX_HANDLE_SZ))};
}

} // namespace

std::optional<OverlayLayers::RealFile> OverlayLayers::realFileOf(int mergedFd, const char* name) {
    const std::optional<Handle> handle = handleOf(mergedFd, name, kHandleFid);
    if (!handle)
        return std::nullopt;
    const std::size_t start = handle->type == kOverlayHandleV1   ? 3
                              : handle->type == kOverlayHandleV0 ? 0
                                                                 : std::string::npos;
    const std::string& bytes = handle->bytes;
    if (start == std::string::npos || bytes.size() <= start + kOverlayHeader)
        return std::nullopt;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[start + at]); };
    if (byte(0) != 0 || byte(1) != kOverlayMagic || byte(2) != bytes.size() - start ||
        (byte(3) & ~kKnownFlags) != 0)
        return std::nullopt;
    RealFile real;
    real.upper = (byte(3) & kRealIsUpper) != 0;
    real.type = byte(4);
    std::memcpy(real.uuid.data(), bytes.data() + start + 5, real.uuid.size());
    real.handle = bytes.substr(start + kOverlayHeader);
    return real;
}

std::optional<OverlayLayers::Uuid> OverlayLayers::uuidOf(const PlaceNames::Folder& folder) {
    const auto found = m_uuids.find(folder.place.device);
    if (found != m_uuids.end())
        return found->second;
    std::optional<Uuid> uuid;
    const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    FsUuid answer{};
    if (fd >= 0 && ::ioctl(fd, kGetFsUuid, &answer) == 0 && answer.length == 16) {
        uuid.emplace();
        std::memcpy(uuid->data(), answer.uuid, uuid->size());
        // A file system without one answers zeros: nothing tells it from another.
        if (*uuid == Uuid{})
            uuid.reset();
    }
    if (fd >= 0)
        ::close(fd);
    m_uuids.emplace(folder.place.device, uuid);
    return uuid;
}

bool OverlayLayers::isReal(const RealFile& real, const PlaceNames::Folder& folder,
                           const char* name) {
    const std::optional<Uuid> uuid = uuidOf(folder);
    if (!uuid || *uuid != real.uuid)
        return false;
    // The handle the overlay took of its real file, asked the same way.
    const std::optional<Handle> handle = handleOf(folder.fd, name, 0);
    return handle && handle->type == real.type && handle->bytes == real.handle;
}

const PlaceNames::Folder* OverlayLayers::rootOf(const MountInfoEntry& overlay) {
    for (const MountInfoEntry& mount : m_names.mounts()) {
        if (mount.device != overlay.device || mount.root != "/")
            continue;
        // Where it is mounted, and nothing mounted over it since.
        const PlaceNames::Folder* root = m_names.folderOf(mount.mountPoint);
        if (root && root->mount == mount.id)
            return root;
    }
    return nullptr;
}

bool OverlayLayers::showsThrough(const PlaceNames::Folder& root, const PlaceNames::Folder* upper,
                                 const PlaceNames::Folder& layer) {
    const int fd = ::openat(layer.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool shows = false;
    int tried = 0;
    DirectoryEntries::forEach(fd, [&](int dirFd, const char* name) {
        if (++tried > kEntriesTried)
            return false;
        struct stat st {};
        // In the upper layer (a whiteout too), the name shows that one, or a redirect.
        if (upper && (::fstatat(upper->fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT))
            return true;
        // A folder has one parent, a file of one name one folder holding it.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            (!S_ISDIR(st.st_mode) && st.st_nlink != 1))
            return true;
        const std::optional<RealFile> shown = realFileOf(root.fd, name);
        shows = shown && !shown->upper && isReal(*shown, layer, name);
        return !shows;
    });
    return shows;
}

StackedMount OverlayLayers::of(const MountInfoEntry& overlay) {
    const StackedMount unknown{{}, false};
    const std::optional<ProtectedPlaces::OverlayLayerPaths> paths =
        ProtectedPlaces::overlayLayersOf(overlay);
    if (!paths || paths->lower.empty() || !paths->dataOnly.empty())
        return unknown;
    const PlaceNames::Folder* root = rootOf(overlay);
    const std::optional<RealFile> rootFile = root ? realFileOf(root->fd, "") : std::nullopt;
    if (!rootFile)
        return unknown;
    // The paths as the kernel resolved them at the mount: a relative one was the mounting
    // process's, from a folder no one knows now.
    const auto layerAt = [&](const std::string& path) -> const PlaceNames::Folder* {
        return !path.empty() && path[0] == '/' ? m_names.folderOf(path) : nullptr;
    };
    const PlaceNames::Folder* upper = nullptr;
    if (paths->upper) {
        upper = layerAt(*paths->upper);
        if (!upper || !rootFile->upper || !isReal(*rootFile, *upper, ""))
            return unknown;
    }
    std::vector<const PlaceNames::Folder*> lower;
    for (const std::string& path : paths->lower) {
        const PlaceNames::Folder* layer = layerAt(path);
        if (!layer || (upper && layer->place == upper->place))
            return unknown;
        for (const PlaceNames::Folder* other : lower) {
            if (other->place == layer->place)
                return unknown;
        }
        lower.push_back(layer);
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // Without an upper layer the merged root is the topmost lower layer's.
        const bool confirmed = !upper && i == 0
                                   ? !rootFile->upper && isReal(*rootFile, *lower[0], "")
                                   : showsThrough(*root, upper, *lower[i]);
        if (!confirmed)
            return unknown;
    }
    StackedMount stacked;
    if (upper)
        stacked.sources.push_back(upper->place);
    for (const PlaceNames::Folder* layer : lower)
        stacked.sources.push_back(layer->place);
    return stacked;
}
