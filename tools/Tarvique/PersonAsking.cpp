#include "PersonAsking.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace PersonAsking {

namespace {

std::optional<Person>& thePerson() {
    static std::optional<Person> person;
    return person;
}

// This thread's credentials only: the C library's setgroups() changes every thread's.
long setThreadGroups(const std::vector<gid_t>& groups) {
    return ::syscall(SYS_setgroups, groups.size(), groups.data());
}

} // namespace

bool takeFrom(int fd) {
    thePerson().reset();
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    Person person;
    person.uid = credentials.uid;
    person.gid = credentials.gid;
    // Their supplementary groups; the kernel says how many when the room was too small.
    person.groups.resize(32);
    for (int tries = 0; tries < 3; ++tries) {
        socklen_t size = socklen_t(person.groups.size() * sizeof(gid_t));
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, person.groups.data(), &size) == 0) {
            person.groups.resize(size / sizeof(gid_t));
            thePerson() = std::move(person);
            return true;
        }
        if (errno != ERANGE)
            break;
        person.groups.resize(size / sizeof(gid_t) + 1);
    }
    // A kernel that does not tell them: the person looks with their own ids alone, which
    // lets them search no more than they may.
    person.groups.clear();
    thePerson() = std::move(person);
    return true;
}

const std::optional<Person>& person() {
    return thePerson();
}

LookingAsThem::LookingAsThem() {
    const std::optional<Person>& asker = person();
    if (!asker || asker->uid == ::geteuid())
        return;
    m_looking = false;
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return;
    m_groups.resize(std::size_t(count));
    if (::getgroups(count, m_groups.data()) != count || setThreadGroups(asker->groups) != 0)
        return;
    m_switched = true;
    // Each answers the id before; asking again with an id that cannot be set tells whether
    // the change took.
    m_fsgid = gid_t(::syscall(SYS_setfsgid, asker->gid));
    m_fsuid = uid_t(::syscall(SYS_setfsuid, asker->uid));
    m_looking = uid_t(::syscall(SYS_setfsuid, uid_t(-1))) == asker->uid &&
                gid_t(::syscall(SYS_setfsgid, gid_t(-1))) == asker->gid;
}

LookingAsThem::~LookingAsThem() {
    if (!m_switched)
        return;
    // Back to root's file-system id first: that gives the thread its rights back.
    ::syscall(SYS_setfsuid, m_fsuid);
    ::syscall(SYS_setfsgid, m_fsgid);
    setThreadGroups(m_groups);
}

int maySearch(int folderFd) {
    if (::syscall(SYS_faccessat2, folderFd, "", X_OK, AT_EACCESS | AT_EMPTY_PATH) == 0)
        return 0;
    return errno ? errno : EACCES;
}

} // namespace PersonAsking
