#include "Platform/CatalogReader.h"

#include "Platform/Dispatch.h"

#include "Platform/PathAt.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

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
    const int fd = ::openat(at.dirFd(), at.name(), flags);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    m_fd = fd;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_eof = false;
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

CatalogReader::Status CatalogReader::readBulk(std::vector<Entry>& out, std::size_t max,
                                              int helpers) {
    out.clear();
    m_listed.clear();
    if (m_fd < 0)
        return Status::Error;
    // The names first, then what each is: the looks may then be shared out.
    Status status = Status::More;
    while (m_listed.size() < max) {
        if (m_bufferPos >= m_bufferUsed) {
            if (m_eof) {
                status = Status::End;
                break;
            }
            // The names handed out point into the buffer; refill it only for a new batch.
            if (!m_listed.empty())
                break;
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
        m_bufferPos += d->d_reclen;
        if (!isDotOrDotDot(d->d_name))
            m_listed.push_back({d->d_name, d->d_type, ino_t(d->d_ino), 0, {}});
    }
    if (status == Status::More && m_eof && m_bufferPos >= m_bufferUsed)
        status = Status::End;

    // A link is an alias: no node, never followed, so its target is never asked; FIFOs,
    // sockets and devices need no look either.
    const auto needsLook = [](unsigned char type) {
        return type != DT_LNK && type != DT_FIFO && type != DT_SOCK && type != DT_CHR &&
               type != DT_BLK;
    };
    const auto look = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Listed& listed = m_listed[i];
            if (!needsLook(listed.type))
                continue;
            // An automount point is looked at, not mounted.
            listed.error = ::fstatat(m_fd, listed.name, &listed.info,
                                     AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0
                               ? 0
                               : errno;
        }
    };
    if (helpers > 0 && m_listed.size() >= kSharedLookFrom) {
        constexpr std::size_t kSlice = 16;
        Dispatch::applyInSlices(m_listed.size(), kSlice, look, helpers);
    } else {
        look(0, m_listed.size());
    }

    for (const Listed& listed : m_listed) {
        Entry entry;
        entry.name = QByteArrayView(listed.name, qsizetype(std::strlen(listed.name)));
        entry.inode = listed.inode;
        if (listed.type == DT_LNK) {
            entry.kind = Kind::Link;
            entry.finderFlags = kAliasFlag;
        } else if (!needsLook(listed.type)) {
            entry.kind = Kind::Other;
        } else if (listed.error == ENOENT) {
            continue; // gone since the folder was listed
        } else if (listed.error != 0) {
            entry.kind = Kind::Unreadable;
        } else {
            const struct stat& st = listed.info;
            entry.device = st.st_dev;
            entry.inode = st.st_ino;
            entry.logicalSize = st.st_size;
            entry.physicalSize = std::int64_t(st.st_blocks) * 512;
            if (S_ISDIR(st.st_mode)) {
                entry.kind = Kind::Directory;
                entry.isDirectory = true;
            } else if (S_ISREG(st.st_mode)) {
                entry.kind = Kind::File;
            } else if (S_ISLNK(st.st_mode)) {
                entry.kind = Kind::Link;
                entry.finderFlags = kAliasFlag;
            } else {
                entry.kind = Kind::Other;
            }
        }
        out.push_back(entry);
    }
    return status;
}
