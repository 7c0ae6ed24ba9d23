#include "Removal/ClaimHold.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

ClaimHold::~ClaimHold() {
    release();
}

void ClaimHold::claiming(int parentFd, const std::string& name, const std::string& claimedName,
                         const std::string& claimedPath) {
    const int fd = ::fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
    std::lock_guard lock(m_mutex);
    if (m_parentFd >= 0)
        ::close(m_parentFd);
    m_parentFd = fd;
    m_name = name;
    m_claimedName = claimedName;
    m_claimedPath = claimedPath;
}

void ClaimHold::release() {
    std::lock_guard lock(m_mutex);
    if (m_parentFd >= 0)
        ::close(m_parentFd);
    m_parentFd = -1;
    m_claimedPath.clear();
}

int ClaimHold::giveBack() {
    std::string name, claimedName;
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        if (m_parentFd < 0)
            return 0;
        // A descriptor of its own: the removal may let go of the hold meanwhile.
        fd = ::fcntl(m_parentFd, F_DUPFD_CLOEXEC, 0);
        name = m_name;
        claimedName = m_claimedName;
    }
    if (fd < 0)
        return errno;
    int failure = 0;
    if (::renameat2(fd, claimedName.c_str(), fd, name.c_str(), RENAME_NOREPLACE) != 0)
        failure = errno;
    ::close(fd);
    // ENOENT: the claim never happened, or the removal itself gave the name back or took the
    // item meanwhile; either way nothing lies at the private name.
    if (failure == 0 || failure == ENOENT) {
        release();
        return 0;
    }
    return failure;
}

std::string ClaimHold::heldAt() const {
    std::lock_guard lock(m_mutex);
    return m_parentFd >= 0 ? m_claimedPath : std::string();
}
