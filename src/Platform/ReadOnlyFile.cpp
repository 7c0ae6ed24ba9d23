/*
 * Opens a regular file read-only, by path or relative to an open folder, and reads it at given
 * offsets; every read attempt is counted for ReadProgress, and the advise calls pass access hints
 * to the kernel.
 */
#include "ReadOnlyFile.h"
#include "Platform/OpenFileLimit.h"
#include "Platform/ReadProgress.h"

#include "Platform/PathAt.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::ReadOnlyFile(const QByteArray& path) {
    const PathAt at(path);
    if (at.isValid())
        openAt(at.dirFd(), at.name());
}

ReadOnlyFile::ReadOnlyFile(int folderFd, const char* name) {
    openAt(folderFd, name);
}

void ReadOnlyFile::openAt(int folderFd, const char* name) {
    // O_NONBLOCK keeps open() from waiting on a FIFO writer; the fstat below then turns
    // the FIFO away. On a regular file the flag has no effect on reads.
    const int fd =
        openAtWaitingForDescriptor(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    // A failed fstat or anything but a regular file (FIFO, device, folder) leaves m_fd at -1, so
    // every later call answers -1 or does nothing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = st.st_size;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t ReadOnlyFile::readAt(void* buffer, std::size_t length, std::int64_t offset) const {
    if (m_fd < 0 || offset < 0)
        return -1;
    for (;;) {
        // pread takes its own offset and moves no shared file position; a result of 0 means the
        // offset is at or past the end.
        const ssize_t n = ::pread(m_fd, buffer, length, offset);
        // Counted after every attempt, interrupted ones too, so a watcher sees that the call came
        // back.
        ReadProgress::note();
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

void ReadOnlyFile::adviseSequential() const {
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void ReadOnlyFile::adviseWillNeed(std::int64_t offset, std::int64_t length) const {
    if (m_fd >= 0 && offset >= 0 && length > 0)
        ::posix_fadvise(m_fd, offset, length, POSIX_FADV_WILLNEED);
}

void ReadOnlyFile::adviseRandom() const {
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
}
