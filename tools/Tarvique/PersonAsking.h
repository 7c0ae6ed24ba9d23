#pragma once

#include <optional>
#include <sys/types.h>
#include <vector>

// The person whose requests the privileged tool serves: the user of the process that started
// it, as the kernel gives the other end of its one connection. The tool acts with root's
// rights, but looks at what a request names only as far as that person may look: the folders
// on the way to an item must be ones they may search, checked by the kernel against their
// own ids and groups, so that a place they may not look into answers alike whatever lies
// there.
namespace PersonAsking {

struct Person {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// Takes the person from the other end of the connected socket `fd` (their ids and groups
// when they connected; no groups where the kernel does not tell them). False when the kernel
// does not tell who they are; the person is then unknown. Before any request is served.
bool takeFrom(int fd);
// The person; nothing before takeFrom() (the tool's own rights then stand for theirs).
const std::optional<Person>& person();

// While alive, this thread looks at files as the person: the kernel checks each look-up
// against their ids and groups, and the rights to pass permissions are dropped (the thread's
// file-system ids, which no other thread shares). Nothing changes where the person is the
// tool's own user, or unknown.
class LookingAsThem final {
public:
    LookingAsThem();
    ~LookingAsThem();
    LookingAsThem(const LookingAsThem&) = delete;
    LookingAsThem& operator=(const LookingAsThem&) = delete;

    // False when the thread could not take the person's ids: nothing may be looked at then.
    bool isLooking() const { return m_looking; }

private:
    bool m_looking = true;
    bool m_switched = false;
    uid_t m_fsuid = 0;
    gid_t m_fsgid = 0;
    std::vector<gid_t> m_groups;
};

// 0 when the thread's user may search the folder open at `folderFd` (look up the names in
// it), else the errno value (EACCES). Meant for a thread LookingAsThem.
int maySearch(int folderFd);

} // namespace PersonAsking
