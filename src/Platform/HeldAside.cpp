#include "Platform/HeldAside.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

HeldAside::~HeldAside() {
    release();
}

void HeldAside::closeFolders() {
    for (int* fd : {&m_fromFd, &m_toFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void HeldAside::holding(int fromFd, const std::string& name, int toFd, const std::string& asideName,
                        const std::string& asidePath) {
    const int from = ::fcntl(fromFd, F_DUPFD_CLOEXEC, 0);
    const int to = ::fcntl(toFd, F_DUPFD_CLOEXEC, 0);
    std::lock_guard lock(m_mutex);
    closeFolders();
    if (from < 0 || to < 0) {
        if (from >= 0)
            ::close(from);
        if (to >= 0)
            ::close(to);
        return;
    }
    m_fromFd = from;
    m_toFd = to;
    m_name = name;
    m_asideName = asideName;
    m_asidePath = asidePath;
}

void HeldAside::release() {
    std::lock_guard lock(m_mutex);
    closeFolders();
    m_asidePath.clear();
}

int HeldAside::giveBack() {
    std::string name, asideName;
    int from = -1, to = -1;
    {
        std::lock_guard lock(m_mutex);
        if (m_fromFd < 0)
            return 0;
        // Descriptors of its own: the removal may let go of the hold meanwhile.
        from = ::fcntl(m_fromFd, F_DUPFD_CLOEXEC, 0);
        to = ::fcntl(m_toFd, F_DUPFD_CLOEXEC, 0);
        name = m_name;
        asideName = m_asideName;
    }
    int failure = from < 0 || to < 0 ? errno : 0;
    if (failure == 0 &&
        ::renameat2(to, asideName.c_str(), from, name.c_str(), RENAME_NOREPLACE) != 0)
        failure = errno;
    for (const int fd : {from, to})
        if (fd >= 0)
            ::close(fd);
    // ENOENT: the rename never happened, or the removal itself gave the name back or took the
    // item meanwhile; either way nothing lies at the other name.
    if (failure == 0 || failure == ENOENT) {
        release();
        return 0;
    }
    return failure;
}

std::string HeldAside::heldAt() const {
    std::lock_guard lock(m_mutex);
    return m_fromFd >= 0 ? m_asidePath : std::string();
}
