#include "SafeRemoval.h"

#include "PersonAsking.h"
#include "SystemPlaces.h"

#include "Platform/UniqueFd.h"
#include "Removal/ClaimedRemoval.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int refusalOf(ScannedCopy::DiskState state, int readError) {
    switch (state) {
    case ScannedCopy::DiskState::Unchanged:
        return 0;
    case ScannedCopy::DiskState::Gone:
        return ENOENT;
    case ScannedCopy::DiskState::DiskNotReachable:
        return ENODEV;
    case ScannedCopy::DiskState::Unreadable:
        return readError ? readError : EIO;
    case ScannedCopy::DiskState::Changed:
        break;
    }
    return ESTALE;
}

// Opens the folder holding `path` from the root, never following a link, and gives the mount
// of every folder on the way (where the item lies is told from them). Only as far as the
// person asking may look: every folder on the way, the item's own too, must be one they may
// search, or the walk stops there with EACCES, whatever lies beyond. 0, or the errno value of
// the failure (ELOOP: a folder on the way is now a link).
int openParentWithMounts(const std::string& path, int* parentFd, std::string* name,
                         std::vector<std::uint64_t>* walkMounts) {
    bool throughLink = false;
    const PersonAsking::LookingAsThem looking;
    if (!looking.isLooking())
        return EACCES;
    const int walked =
        ScannedCopy::openParentOf(path, parentFd, name, &throughLink, [&](int folderFd) {
            if (const int refused = PersonAsking::maySearch(folderFd); refused != 0)
                return refused;
            walkMounts->push_back(SystemPlaces::mountIdOf(folderFd));
            return 0;
        });
    if (walked != 0 && throughLink)
        return ELOOP;
    return walked;
}

// What stands at a copy that stays, looked at as a request's own path is: one in a place the
// person asking may not look into cannot be read, whatever is there. `found` gets what the
// look at the item itself saw.
ScannedCopy::DiskState keptCopyState(const ScannedCopy& keeper, struct stat* found) {
    *found = {};
    int parentFd = -1;
    std::string name;
    std::vector<std::uint64_t> walkMounts;
    switch (openParentWithMounts(keeper.path, &parentFd, &name, &walkMounts)) {
    case 0:
        break;
    case ELOOP:
        return ScannedCopy::DiskState::Changed;
    case ENOENT:
    case ENOTDIR:
        return ScannedCopy::DiskState::DiskNotReachable;
    default:
        return ScannedCopy::DiskState::Unreadable;
    }
    const UniqueFd parent(parentFd);
    return keeper.stateAt(parentFd, name.c_str(), nullptr, false, nullptr, true, found);
}

} // namespace

namespace SafeRemoval {

int checkPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return EINVAL;
    if (path.size() >= PATH_MAX || path.find('\0') != std::string::npos)
        return ENAMETOOLONG;
    if (path == "/")
        return EPERM;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..")
            return EINVAL;
        start = slash + 1;
    }
    return 0;
}

ClaimedRemoval::Outcome removeCopy(const ScannedCopy& copy,
                                   const std::function<bool(const std::string&)>& claiming,
                                   const std::vector<ScannedCopy>* keepers,
                                   const std::atomic<bool>* stop, HeldAside* hold) {
    const auto refused = [](int error) {
        ClaimedRemoval::Outcome outcome;
        outcome.error = error;
        return outcome;
    };
    const std::string& path = copy.path;
    if (const int refusal = checkPath(path); refusal != 0)
        return refused(refusal);
    int parentFd = -1;
    std::string name;
    std::vector<std::uint64_t> walkMounts;
    if (const int walked = openParentWithMounts(path, &parentFd, &name, &walkMounts); walked != 0)
        return refused(walked);
    const UniqueFd parent(parentFd);
    struct stat st {};
    const bool exists = ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // System content, homes, top-level folders, mount points: on the mounts as they are now.
    if (const int refusal =
            SystemPlaces::check(path, walkMounts, parentFd, name, exists && S_ISDIR(st.st_mode));
        refusal != 0)
        return refused(refusal);
    if (exists && S_ISLNK(st.st_mode))
        return refused(ELOOP);

    // The whole recorded identity, the item's own change time included, before the claim
    // (which sets that time).
    int readError = 0;
    if (const int refusal =
            refusalOf(copy.stateAt(parentFd, name.c_str(), &readError, false), readError);
        refusal != 0)
        return refused(refusal);

    // The claim, the check again under the private name, and the removal of only what that
    // check saw: the application's own removal step. Whatever swapped in before the rename
    // is found there, put back and refused.
    ClaimedRemoval::Hooks hooks;
    if (claiming)
        hooks.beforeClaim = [&claiming](const std::string& claimedName) {
            return claiming(claimedName) ? 0 : ECONNABORTED;
        };
    hooks.stop = stop;
    hooks.hold = hold;
    if (keepers) {
        hooks.keptCopy = [keepers](const struct stat& claimed) {
            return ClaimedRemoval::keptCopyAmong(
                keepers->size(),
                [keepers](std::size_t i,
                          struct stat* found) -> std::optional<ScannedCopy::DiskState> {
                    const ScannedCopy& keeper = (*keepers)[i];
                    // Only a path the rules accept is looked at; never through a link.
                    if (checkPath(keeper.path) != 0)
                        return std::nullopt;
                    return keptCopyState(keeper, found);
                },
                claimed);
        };
    }
    ClaimedRemoval::Outcome outcome = ClaimedRemoval::removeCopy(parentFd, name, copy, hooks);
    // Gone or moved away under its private name is a change all the same.
    if (outcome.result == ClaimedRemoval::Result::Gone) {
        outcome.result = ClaimedRemoval::Result::Changed;
        outcome.error = ESTALE;
    }
    return outcome;
}

int putBack(const std::string& path, const std::string& claimedName) {
    if (const int refusal = checkPath(path); refusal != 0)
        return refusal;
    if (!ClaimedRemoval::isPrivateName(claimedName))
        return EINVAL;
    int parentFd = -1;
    std::string name;
    std::vector<std::uint64_t> walkMounts;
    if (const int walked = openParentWithMounts(path, &parentFd, &name, &walkMounts); walked != 0)
        return walked;
    const UniqueFd parent(parentFd);
    // Where it may be removed, it may be given its name back; nowhere else.
    struct stat st {};
    if (::fstatat(parentFd, claimedName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (const int refusal =
            SystemPlaces::check(path, walkMounts, parentFd, claimedName, S_ISDIR(st.st_mode));
        refusal != 0)
        return refusal;
    return ClaimedRemoval::putBack(parentFd, claimedName, name);
}

int findAndPutBack(const ScannedCopy& copy, std::string* leftAt) {
    const std::string& path = copy.path;
    if (const int refusal = checkPath(path); refusal != 0)
        return refusal;
    int parentFd = -1;
    std::string name;
    std::vector<std::uint64_t> walkMounts;
    if (const int walked = openParentWithMounts(path, &parentFd, &name, &walkMounts); walked != 0)
        return walked;
    const UniqueFd parent(parentFd);
    // Only in the folder the copy was scanned in: another one now at its path holds nothing
    // of it.
    if (copy.inode == 0 || !copy.isInScannedFolder(parentFd))
        return ENODEV;
    int listError = 0;
    const std::string claimed =
        ClaimedRemoval::findClaim(parentFd, copy.device, copy.inode, copy.isFolder, &listError);
    if (claimed.empty())
        return listError ? listError : ENOENT;
    if (const int refusal = SystemPlaces::check(path, walkMounts, parentFd, claimed, copy.isFolder);
        refusal != 0)
        return refusal;
    const int failure = ClaimedRemoval::putBack(parentFd, claimed, name);
    if (failure != 0) {
        const std::size_t slash = path.rfind('/');
        *leftAt = (slash == 0 ? std::string() : path.substr(0, slash)) + "/" + claimed;
    }
    return failure;
}

} // namespace SafeRemoval
