#include "Platform/MountInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Kernel and desktop file systems that hold nothing a user keeps: their "files" are views of
// the system (and reading some of them blocks or changes state), of files that lie elsewhere
// (the document portal), or points that mount something else when entered. GVFS's FUSE
// bridge is none of them: it shows the phones, cameras and network shares the desktop
// mounted for the user, which are disks like any other.
constexpr std::string_view kPseudoTypes[] = {
    "proc",      "sysfs",       "devtmpfs",   "devpts",     "cgroup",   "cgroup2",  "tracefs",
    "debugfs",   "securityfs",  "pstore",     "bpf",        "configfs", "fusectl",  "mqueue",
    "hugetlbfs", "binfmt_misc", "autofs",     "rpc_pipefs", "nsfs",     "efivarfs", "selinuxfs",
    "nfsd",      "fuse.portal", "fuse.lxcfs", "fuse.doc",
};

// A table larger than this is not read: the kernel makes it, but nothing here needs to follow
// it that far.
constexpr std::size_t kMaxTableBytes = std::size_t(64) << 20;
constexpr std::size_t kChunkBytes = 16 << 10;
// A table that changes during every read of it is taken as unreadable after this many.
constexpr int kMaxAttempts = 16;

// The next space-separated field of `rest`, which loses it and the space.
std::string_view nextField(std::string_view* rest) {
    const std::size_t space = rest->find(' ');
    const std::string_view field = rest->substr(0, space);
    rest->remove_prefix(space == std::string_view::npos ? rest->size() : space + 1);
    return field;
}

bool parseNumber(std::string_view text, std::uint64_t* value) {
    if (text.empty() || text.size() > 19)
        return false;
    std::uint64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + std::uint64_t(c - '0');
    }
    *value = result;
    return true;
}

// "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
bool parseLine(std::string_view line, MountInfoEntry* entry) {
    std::uint64_t major = 0, minor = 0;
    const std::string_view id = nextField(&line);
    const std::string_view parentId = nextField(&line);
    const std::string_view device = nextField(&line);
    const std::size_t colon = device.find(':');
    if (!parseNumber(id, &entry->id) || !parseNumber(parentId, &entry->parentId) ||
        colon == std::string_view::npos || !parseNumber(device.substr(0, colon), &major) ||
        !parseNumber(device.substr(colon + 1), &minor) || major > 0xfffff || minor > 0xfffff)
        return false;
    entry->device = makedev(unsigned(major), unsigned(minor));
    const std::string_view root = nextField(&line);
    const std::string_view mountPoint = nextField(&line);
    if (root.empty() || root[0] != '/' || mountPoint.empty() || mountPoint[0] != '/')
        return false;
    entry->root = MountInfo::unescape(root);
    entry->mountPoint = MountInfo::unescape(mountPoint);
    // Then the mount's options and any number of optional fields, up to a lone "-".
    while (!line.empty()) {
        if (nextField(&line) == "-") {
            entry->type = MountInfo::unescape(nextField(&line));
            nextField(&line); // the source
            entry->superOptions = std::string(nextField(&line));
            return !entry->type.empty();
        }
    }
    return false;
}

} // namespace

namespace MountInfo {

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(
                char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::vector<MountInfoEntry> parse(std::string_view text) {
    std::vector<MountInfoEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        MountInfoEntry entry;
        if (parseLine(line, &entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}

int read(std::vector<MountInfoEntry>* entries) {
    // The kernel hands the table out a few kilobytes at a time. A mount made or undone
    // between two reads would give a picture of no one moment, so the table is read again
    // until a whole read saw no change (the file reports a change to poll() since it was
    // opened).
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        std::string text;
        std::size_t used = 0;
        int error = 0;
        for (;;) {
            if (text.size() - used < kChunkBytes)
                text.resize(used + kChunkBytes * 4);
            const ssize_t length = ::read(fd, text.data() + used, text.size() - used);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0) {
                error = length < 0 ? errno : 0;
                break;
            }
            used += std::size_t(length);
            if (used > kMaxTableBytes) {
                error = EFBIG;
                break;
            }
        }
        pollfd changed{fd, POLLPRI, 0};
        // The file is always readable; a change shows as POLLPRI (and POLLERR).
        const bool stable =
            error == 0 && ::poll(&changed, 1, 0) >= 0 && !(changed.revents & (POLLPRI | POLLERR));
        ::close(fd);
        if (error != 0)
            return error;
        if (stable) {
            text.resize(used);
            *entries = parse(text);
            return 0;
        }
    }
    return EAGAIN;
}

bool isPseudoType(std::string_view type) {
    for (const std::string_view pseudo : kPseudoTypes) {
        if (type == pseudo)
            return true;
    }
    return false;
}

} // namespace MountInfo
