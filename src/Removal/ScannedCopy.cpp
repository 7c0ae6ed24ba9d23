#include "Removal/ScannedCopy.h"

#include "Platform/DirectoryEntries.h"
#include "Platform/ReadProgress.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>

// Plain C++ over the C library: the privileged tool links this file as it is.

namespace {

// Names the scan never makes nodes of: they are not listed, though they belong to the
// folder as the scan saw it.
bool isNeverScannedName(const char* name) {
    return std::strcmp(name, ".DS_Store") == 0 || std::strcmp(name, "Thumbs.db") == 0 ||
           std::strcmp(name, ".localized") == 0;
}

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

// The mount a descriptor lies on; 0 where the kernel cannot tell.
std::uint64_t mountIdOf(int fd) {
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) != 0 ||
        !(stx.stx_mask & STATX_MNT_ID))
        return 0;
    return stx.stx_mnt_id;
}

// One look at an entry, never following a link: what lstat gives, and whether it carries
// the immutable or append-only attribute (where the file system tells; else not). `fresh`:
// asked of the file system itself, past the kernel's cache of it.
bool statOf(int dirFd, const char* name, struct stat* st, bool* locked, bool fresh = false) {
    struct statx stx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (fresh ? AT_STATX_FORCE_SYNC : 0) |
                      (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS, &stx) != 0)
        return false;
    *st = {};
    st->st_dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    st->st_ino = ino_t(stx.stx_ino);
    st->st_mode = mode_t(stx.stx_mode);
    st->st_nlink = nlink_t(stx.stx_nlink);
    st->st_uid = stx.stx_uid;
    st->st_gid = stx.stx_gid;
    st->st_size = off_t(stx.stx_size);
    st->st_mtim = {time_t(stx.stx_mtime.tv_sec), long(stx.stx_mtime.tv_nsec)};
    st->st_ctim = {time_t(stx.stx_ctime.tv_sec), long(stx.stx_ctime.tv_nsec)};
    constexpr std::uint64_t kLocked = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    *locked = (stx.stx_attributes & stx.stx_attributes_mask & kLocked) != 0;
    return true;
}

ScannedCopy::SeenEntry seenOf(const std::string& relative, const struct stat& st, bool locked) {
    return {relative,
            S_ISDIR(st.st_mode),
            std::uint64_t(st.st_dev),
            std::uint64_t(st.st_ino),
            std::int64_t(st.st_size),
            nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim),
            locked};
}

enum class Listing { Same, Differs, Unreadable };

// The renewal of `renewed` (sorted by device and inode) that the file `st` is exactly as it
// left it, or null.
const RenewedChangeTime* renewalOf(const std::vector<RenewedChangeTime>& renewed,
                                   const struct stat& st) {
    const auto found = std::lower_bound(
        renewed.begin(), renewed.end(),
        std::pair(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)),
        [](const RenewedChangeTime& file, const std::pair<std::uint64_t, std::uint64_t>& key) {
            return std::pair(file.device, file.inode) < key;
        });
    if (found == renewed.end() || found->device != std::uint64_t(st.st_dev) ||
        found->inode != std::uint64_t(st.st_ino) || !S_ISREG(st.st_mode) ||
        found->size != std::int64_t(st.st_size) ||
        found->modificationTimeNs != nanoseconds(st.st_mtim) ||
        found->changeTimeAfterNs != nanoseconds(st.st_ctim))
        return nullptr;
    return &*found;
}

struct Walk {
    dev_t device;
    std::uint64_t mountId;
    std::int64_t changedFromNs;
    // The files whose later change time is this application's own (ScannedCopy::renewedFiles).
    const std::vector<RenewedChangeTime>& renewed;
    // More entries than the scan saw cannot match: the walk stops there, so a folder of
    // millions of entries costs no more than the copy's own list.
    std::size_t maxEntries;
    std::vector<ScannedCopy::Entry>& found;
    std::vector<ScannedCopy::SeenEntry>* seen;
    bool fresh = false;
    int readError = 0;
};

// Lists the folder open at `dirFd` (taken over) into the walk. Differs at the first thing
// the scan cannot have seen as it is now: an entry changed since, a link, a device or pipe,
// another file system or mount, more entries than scanned; Unreadable at an entry or folder
// that cannot be read (its errno value in the walk).
Listing collectOnDisk(int dirFd, const std::string& prefix, Walk& walk) {
    Listing result = Listing::Same;
    const int failure = DirectoryEntries::forEach(dirFd, [&](int folderFd, const char* name) {
        struct stat st {};
        bool locked = false;
        if (!statOf(folderFd, name, &st, &locked, walk.fresh)) {
            walk.readError = errno;
            result = Listing::Unreadable;
            return false;
        }
        // Rewritten, replaced, renamed or linked since: times put back by hand leave this
        // one. The names never listed must be unchanged too, or anything could hide there.
        // Only this application's own removal of another name of the file may have moved it.
        if (nanoseconds(st.st_ctim) >= walk.changedFromNs && !renewalOf(walk.renewed, st)) {
            result = Listing::Differs;
            return false;
        }
        const std::string relative = prefix + name;
        if (S_ISREG(st.st_mode)) {
            if (!isNeverScannedName(name))
                walk.found.push_back({relative, false, st.st_size});
            if (walk.seen)
                walk.seen->push_back(seenOf(relative, st, locked));
        } else if (!S_ISDIR(st.st_mode) || st.st_dev != walk.device) {
            result = Listing::Differs;
            return false;
        } else {
            walk.found.push_back({relative, true, 0});
            if (walk.seen)
                walk.seen->push_back(seenOf(relative, st, locked));
            const int sub =
                ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                walk.readError = errno;
                result = Listing::Unreadable;
                return false;
            }
            // A bind mount of the same file system has the same device.
            const std::uint64_t mountId = mountIdOf(sub);
            if (walk.mountId != 0 && mountId != 0 && mountId != walk.mountId) {
                ::close(sub);
                result = Listing::Differs;
                return false;
            }
            result = collectOnDisk(sub, relative + '/', walk);
            if (result != Listing::Same)
                return false;
        }
        if (walk.found.size() > walk.maxEntries) {
            result = Listing::Differs;
            return false;
        }
        return true;
    });
    if (failure != 0) {
        walk.readError = failure;
        result = Listing::Unreadable;
    }
    return result;
}

// The channel's numbers: big-endian, fixed width.
void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

class Reader {
public:
    Reader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_left(size) {}
    bool number(std::uint64_t* value, int bytes) {
        if (m_left < std::size_t(bytes))
            return false;
        *value = 0;
        for (int i = 0; i < bytes; ++i)
            *value = (*value << 8) | m_bytes[i];
        m_bytes += bytes;
        m_left -= std::size_t(bytes);
        return true;
    }
    bool text(std::string* value, std::size_t maxLength) {
        std::uint64_t length = 0;
        if (!number(&length, 4))
            return false;
        if (length > maxLength) {
            m_tooLong = true;
            return false;
        }
        if (length > m_left)
            return false;
        value->assign(reinterpret_cast<const char*>(m_bytes), std::size_t(length));
        m_bytes += length;
        m_left -= std::size_t(length);
        return value->find('\0') == std::string::npos;
    }
    std::size_t left() const { return m_left; }
    bool tooLong() const { return m_tooLong; }

private:
    bool m_tooLong = false;
    const unsigned char* m_bytes;
    std::size_t m_left;
};

constexpr std::size_t kMaxPathBytes = 4096;
// An entry's kind, size and name length: the least one takes.
constexpr std::size_t kMinEntryBytes = 1 + 8 + 4;
// A renewed file: six numbers.
constexpr std::size_t kRenewedBytes = 6 * 8;
constexpr std::uint64_t HasModification = 1;
constexpr std::uint64_t HasChange = 2;
constexpr std::uint64_t HasRecordedAt = 4;

} // namespace

int ScannedCopy::openStep(int dirFd, const char* name, bool* throughLink) {
    if (dirFd < 0)
        return ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    int fd;
    do {
        fd = ::openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    ReadProgress::note();
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        // O_NOFOLLOW | O_DIRECTORY fails alike on a link and on a file: only a look at the
        // entry tells a redirected path from one that is gone.
        struct stat st {};
        const bool isLink =
            ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        *throughLink = isLink;
        errno = isLink ? ELOOP : ENOTDIR;
    }
    return fd;
}

ScannedCopy::DiskState ScannedCopy::stateOnDisk(int* error, bool fresh,
                                                struct stat* itemFound) const {
    if (itemFound)
        *itemFound = {};
    int parentFd = -1;
    std::string name;
    bool throughLink = false;
    if (const int failure = openParentOf(path, &parentFd, &name, &throughLink); failure != 0) {
        if (throughLink)
            return DiskState::Changed;
        // A folder on the way is missing or is a file: the folder that held the copy is not
        // there, so nothing tells whether the copy is.
        if (failure == ENOENT || failure == ENOTDIR)
            return DiskState::DiskNotReachable;
        if (error)
            *error = failure;
        return DiskState::Unreadable;
    }
    const DiskState state =
        stateAt(parentFd, name.c_str(), error, false, nullptr, fresh, itemFound);
    ::close(parentFd);
    return state;
}

ScannedCopy::DiskState ScannedCopy::itemStateOf(int parentFd, const char* name, int* error,
                                                bool claimed, bool fresh, struct stat* out) const {
    struct stat& st = *out;
    bool locked = false;
    if (!statOf(parentFd, name, &st, &locked, fresh)) {
        if (errno != ENOENT) {
            if (error)
                *error = errno ? errno : EIO;
            return DiskState::Unreadable;
        }
        // Missing from the folder the scan found it in; missing from another folder now at
        // that path (an unmounted disk's mount point) tells nothing.
        return isInScannedFolder(parentFd) ? DiskState::Gone : DiskState::DiskNotReachable;
    }
    // The same item as recorded: a copy replaced by another file, by a hard link of another
    // copy or by a mount over it has another device or inode; one rewritten in place, even
    // with its times put back, has a later change time.
    if (inode == 0 || !changeTimeNs || std::uint64_t(st.st_dev) != device ||
        std::uint64_t(st.st_ino) != inode || (!claimed && nanoseconds(st.st_ctim) != *changeTimeNs))
        return DiskState::Changed;
    if (!isFolder) {
        return S_ISREG(st.st_mode) && st.st_size == size && modificationTimeNs &&
                       nanoseconds(st.st_mtim) == *modificationTimeNs
                   ? DiskState::Unchanged
                   : DiskState::Changed;
    }
    return S_ISDIR(st.st_mode) && recordedAtNs ? DiskState::Unchanged : DiskState::Changed;
}

ScannedCopy::Renewal ScannedCopy::renewalFrom(const std::vector<RenewedChangeTime>& renewed) const {
    Renewal renewal;
    if (renewed.empty() || inode == 0)
        return renewal;
    if (!isFolder) {
        const auto found = std::lower_bound(
            renewed.begin(), renewed.end(), std::pair(device, inode),
            [](const RenewedChangeTime& file, const std::pair<std::uint64_t, std::uint64_t>& key) {
                return std::pair(file.device, file.inode) < key;
            });
        // The chain went from `before` to `after` with no change of anyone else's between:
        // every change time the file had on the way was one of the chain's.
        if (found != renewed.end() && found->device == device && found->inode == inode &&
            changeTimeNs && modificationTimeNs && found->size == size &&
            found->modificationTimeNs == *modificationTimeNs &&
            *changeTimeNs >= found->changeTimeBeforeNs && *changeTimeNs < found->changeTimeAfterNs)
            renewal.changeTimeNs = found->changeTimeAfterNs;
        return renewal;
    }
    if (!recordedAtNs)
        return renewal;
    // Only a file of a size one of its entries has can be one of them: the record (which the
    // privileged tool is sent) keeps no renewal of files that lie elsewhere for certain.
    std::unordered_set<std::int64_t> sizes;
    for (const Entry& entry : entries) {
        if (!entry.isFolder)
            sizes.insert(entry.size);
    }
    std::vector<RenewedChangeTime> kept;
    for (const RenewedChangeTime& file : renewed) {
        if (file.device == device && file.changeTimeBeforeNs < *recordedAtNs &&
            sizes.count(file.size))
            kept.push_back(file);
    }
    if (kept != renewedFiles)
        renewal.renewedFiles = std::move(kept);
    return renewal;
}

void ScannedCopy::take(Renewal renewal) {
    if (renewal.changeTimeNs)
        changeTimeNs = renewal.changeTimeNs;
    if (renewal.renewedFiles)
        renewedFiles = std::move(*renewal.renewedFiles);
}

bool ScannedCopy::takeRenewals(const std::vector<RenewedChangeTime>& renewed) {
    Renewal renewal = renewalFrom(renewed);
    const bool changes = renewal.changesAnything();
    take(std::move(renewal));
    return changes;
}

bool ScannedCopy::isInScannedFolder(int folderFd) const {
    struct stat folder {};
    return parentInode != 0 && ::fstat(folderFd, &folder) == 0 &&
           std::uint64_t(folder.st_dev) == parentDevice &&
           std::uint64_t(folder.st_ino) == parentInode;
}

ScannedCopy::DiskState ScannedCopy::itemStateAt(int parentFd, const char* name, int* error) const {
    struct stat st {};
    return itemStateOf(parentFd, name, error, false, false, &st);
}

ScannedCopy::DiskState ScannedCopy::stateAt(int parentFd, const char* name, int* error,
                                            bool claimed, std::vector<SeenEntry>* seen, bool fresh,
                                            struct stat* itemFound) const {
    const auto unreadable = [&](int errnoValue) {
        if (error)
            *error = errnoValue ? errnoValue : EIO;
        return DiskState::Unreadable;
    };
    struct stat st {};
    const DiskState item = itemStateOf(parentFd, name, error, claimed, fresh, &st);
    if (itemFound)
        *itemFound = st;
    if (item != DiskState::Unchanged || !isFolder)
        return item;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? DiskState::Changed : unreadable(errno);
    // The folder listed is the one just looked at, not one put in its place since.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return DiskState::Changed;
    }
    std::vector<Entry> found;
    found.reserve(entries.size());
    Walk walk{opened.st_dev,  mountIdOf(fd), *recordedAtNs, renewedFiles,
              entries.size(), found,         seen,          fresh};
    switch (collectOnDisk(fd, std::string(), walk)) {
    case Listing::Unreadable:
        return unreadable(walk.readError);
    case Listing::Differs:
        return DiskState::Changed;
    case Listing::Same:
        break;
    }
    std::sort(found.begin(), found.end());
    return found == entries ? DiskState::Unchanged : DiskState::Changed;
}

std::string ScannedCopy::encode() const {
    std::string out;
    out.reserve(96 + path.size() + entries.size() * 32);
    putNumber(out, isFolder ? 1 : 0, 1);
    putNumber(out, std::uint64_t(size), 8);
    putNumber(out,
              (modificationTimeNs ? HasModification : 0u) | (changeTimeNs ? HasChange : 0u) |
                  (recordedAtNs ? HasRecordedAt : 0u),
              1);
    putNumber(out, std::uint64_t(modificationTimeNs.value_or(0)), 8);
    putNumber(out, std::uint64_t(changeTimeNs.value_or(0)), 8);
    putNumber(out, std::uint64_t(recordedAtNs.value_or(0)), 8);
    for (const std::uint64_t number : {device, inode, parentDevice, parentInode})
        putNumber(out, number, 8);
    putNumber(out, path.size(), 4);
    out += path;
    putNumber(out, entries.size(), 4);
    for (const Entry& entry : entries) {
        putNumber(out, entry.isFolder ? 1 : 0, 1);
        putNumber(out, std::uint64_t(entry.size), 8);
        putNumber(out, entry.relativePath.size(), 4);
        out += entry.relativePath;
    }
    putNumber(out, renewedFiles.size(), 4);
    for (const RenewedChangeTime& file : renewedFiles) {
        for (const std::uint64_t number :
             {file.device, file.inode, std::uint64_t(file.size),
              std::uint64_t(file.modificationTimeNs), std::uint64_t(file.changeTimeBeforeNs),
              std::uint64_t(file.changeTimeAfterNs)})
            putNumber(out, number, 8);
    }
    return out;
}

std::optional<ScannedCopy> ScannedCopy::decode(const unsigned char* bytes, std::size_t size,
                                               int* error) {
    Reader in(bytes, size);
    const auto malformed = [&]() -> std::optional<ScannedCopy> {
        if (error)
            *error = in.tooLong() ? ENAMETOOLONG : EINVAL;
        return std::nullopt;
    };
    ScannedCopy copy;
    std::uint64_t folder = 0, present = 0, number = 0, modification = 0, change = 0, recordedAt = 0,
                  count = 0;
    if (!in.number(&folder, 1) || folder > 1 || !in.number(&number, 8) || !in.number(&present, 1) ||
        !in.number(&modification, 8) || !in.number(&change, 8) || !in.number(&recordedAt, 8) ||
        !in.number(&copy.device, 8) || !in.number(&copy.inode, 8) ||
        !in.number(&copy.parentDevice, 8) || !in.number(&copy.parentInode, 8) ||
        !in.text(&copy.path, kMaxPathBytes) || !in.number(&count, 4) ||
        count > in.left() / kMinEntryBytes)
        return malformed();
    copy.isFolder = folder == 1;
    copy.size = std::int64_t(number);
    if (present & HasModification)
        copy.modificationTimeNs = std::int64_t(modification);
    if (present & HasChange)
        copy.changeTimeNs = std::int64_t(change);
    if (present & HasRecordedAt)
        copy.recordedAtNs = std::int64_t(recordedAt);
    copy.entries.reserve(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry entry;
        std::uint64_t kind = 0, entrySize = 0;
        if (!in.number(&kind, 1) || kind > 1 || !in.number(&entrySize, 8) ||
            !in.text(&entry.relativePath, kMaxPathBytes) || entry.relativePath.empty())
            return malformed();
        entry.isFolder = kind == 1;
        entry.size = std::int64_t(entrySize);
        copy.entries.push_back(std::move(entry));
    }
    std::uint64_t renewedCount = 0;
    if (!in.number(&renewedCount, 4) || renewedCount > in.left() / kRenewedBytes)
        return malformed();
    copy.renewedFiles.resize(std::size_t(renewedCount));
    for (RenewedChangeTime& file : copy.renewedFiles) {
        std::uint64_t numbers[6] = {};
        for (std::uint64_t& number : numbers)
            in.number(&number, 8);
        file = {numbers[0],
                numbers[1],
                std::int64_t(numbers[2]),
                std::int64_t(numbers[3]),
                std::int64_t(numbers[4]),
                std::int64_t(numbers[5])};
    }
    const auto byFile = [](const RenewedChangeTime& a, const RenewedChangeTime& b) {
        return std::pair(a.device, a.inode) < std::pair(b.device, b.inode);
    };
    if (in.left() != 0 || !std::is_sorted(copy.entries.begin(), copy.entries.end()) ||
        !std::is_sorted(copy.renewedFiles.begin(), copy.renewedFiles.end(), byFile))
        return malformed();
    return copy;
}
