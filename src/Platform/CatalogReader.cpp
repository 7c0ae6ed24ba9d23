/*
 * Lists one folder in batches. open() opens the folder by path, checks with statx that it is a
 * directory, and records its device, inode and mount. readBulk() fills a 32 KiB buffer with
 * getdents64 records and turns each into an Entry; it calls statx only when the record's type
 * leaves the kind open. Entry names point into that buffer, so the buffer is refilled only at the
 * start of a batch. isOnPseudoFileSystem() asks fstatfs about the descriptor that open() kept.
 */
#include "Platform/CatalogReader.h"
#include "Platform/OpenFileLimit.h"

#include "Platform/PathAt.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// Layout of one getdents64 record: d_reclen is the step to the next record, and d_name is
// NUL-terminated within it.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The most bytes one getdents64 call may fill, and so the most names one refill can hold.
constexpr std::size_t kBufferSize = 32 * 1024;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

CatalogReader::CatalogReader() : m_buffer(kBufferSize) {}

CatalogReader::~CatalogReader() {
    close();
}

bool CatalogReader::open(const QByteArray& path, bool followLink) {
    close();
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    if (!followLink)
        flags |= O_NOFOLLOW;
    const PathAt at(path);
    if (!at.isValid())
        return false;
    const int fd = openAtWaitingForDescriptor(at.dirFd(), at.name(), flags);
    if (fd < 0)
        return false;
    struct statx st;
    // AT_EMPTY_PATH with "" asks about the opened descriptor itself, so the check applies to what
    // was opened even if the path has changed since.
    const bool read =
        ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &st) == 0;
    if (!read || !S_ISDIR(st.stx_mode)) {
        // A readable non-folder reports ENOTDIR; otherwise statx's errno is saved so that close()
        // cannot overwrite it before the caller sees it.
        const int saved = read ? ENOTDIR : errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    m_fd = fd;
    m_device = makedev(st.stx_dev_major, st.stx_dev_minor);
    m_inode = st.stx_ino;
    // Left 0 when the kernel did not fill the mount id, so a 0 means unknown rather than a real
    // mount.
    m_mountId = (st.stx_mask & STATX_MNT_ID) ? std::uint64_t(st.stx_mnt_id) : 0;
    m_eof = false;
    // Clears the end flag and the buffer so that a reopened reader never hands out records of the
    // folder read before.
    m_bufferUsed = m_bufferPos = 0;
    return true;
}

void CatalogReader::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bufferUsed = m_bufferPos = 0;
}

bool CatalogReader::isOnPseudoFileSystem() const {
    struct statfs fs;
    if (m_fd < 0 || ::fstatfs(m_fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
    case HUGETLBFS_MAGIC:
        return true;
    default:
        break;
    }
    // devtmpfs reports the tmpfs magic; tell it apart by its usual mount point's device.
    if (static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC) {
        struct stat dev;
        if (::stat("/dev", &dev) == 0 && dev.st_dev == m_device)
            return true;
    }
    return false;
}

CatalogReader::Status CatalogReader::readBulk(std::vector<Entry>& out, std::size_t max) {
    out.clear();
    if (m_fd < 0)
        return Status::Error;
    while (out.size() < max) {
        if (m_bufferPos >= m_bufferUsed) {
            if (m_eof)
                return Status::End;
            // The names handed out point into the buffer; refill it only for a new batch.
            if (!out.empty())
                return Status::More;
            // Only reached with `out` empty, so overwriting the buffer cannot invalidate a name
            // already handed out in this batch.
            const long n = ::syscall(SYS_getdents64, m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0)
                return Status::Error;
            if (n == 0) {
                m_eof = true;
                return Status::End;
            }
            m_bufferUsed = std::size_t(n);
            m_bufferPos = 0;
        }
        auto* d = reinterpret_cast<LinuxDirent64*>(m_buffer.data() + m_bufferPos);
        // Advanced before the dot check, so a skipped record is consumed and never met again.
        m_bufferPos += d->d_reclen;
        if (isDotOrDotDot(d->d_name))
            continue;

        Entry entry;
        entry.name = QByteArrayView(d->d_name, qsizetype(std::strlen(d->d_name)));
        entry.inode = d->d_ino;
        // The listing's own type settles links and device-like files without a statx; DT_UNKNOWN
        // and the rest fall through to statx.
        if (d->d_type == DT_LNK) {
            // A link is an alias: no node, never followed, so its target is never asked.
            entry.kind = Kind::Link;
            entry.finderFlags = kAliasFlag;
        } else if (d->d_type == DT_FIFO || d->d_type == DT_SOCK || d->d_type == DT_CHR ||
                   d->d_type == DT_BLK) {
            entry.kind = Kind::Other;
        } else {
            struct statx st;
            // An automount point is looked at, not mounted. The mount is asked for too: a
            // mount point is known by it, whatever device it shows.
            if (::statx(m_fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                        STATX_BASIC_STATS | STATX_MNT_ID, &st) != 0) {
                if (errno == ENOENT)
                    continue; // gone since the folder was listed
                // Any other statx failure keeps the entry, with only its name and the listing's
                // inode filled in.
                entry.kind = Kind::Unreadable;
                out.push_back(entry);
                continue;
            }
            entry.device = makedev(st.stx_dev_major, st.stx_dev_minor);
            entry.inode = st.stx_ino;
            entry.mountId = (st.stx_mask & STATX_MNT_ID) ? std::uint64_t(st.stx_mnt_id) : 0;
            entry.logicalSize = std::int64_t(st.stx_size);
            // stx_blocks counts 512-byte units, so 8 blocks give 4096 bytes on disk.
            entry.physicalSize = std::int64_t(st.stx_blocks) * 512;
            if (S_ISDIR(st.stx_mode)) {
                entry.kind = Kind::Directory;
                entry.isDirectory = true;
            } else if (S_ISREG(st.stx_mode)) {
                entry.kind = Kind::File;
            } else if (S_ISLNK(st.stx_mode)) {
                entry.kind = Kind::Link;
                entry.finderFlags = kAliasFlag;
            } else {
                entry.kind = Kind::Other;
            }
        }
        out.push_back(entry);
    }
    // Reached once `max` entries are taken; a drained buffer still answers More here, and the next
    // call finds the end. With `max` 0, nothing is read.
    return m_eof && m_bufferPos >= m_bufferUsed ? Status::End : Status::More;
}
