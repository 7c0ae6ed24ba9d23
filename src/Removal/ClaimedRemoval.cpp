#include "Removal/ClaimedRemoval.h"

#include "Platform/DirectoryEntries.h"
#include "Platform/ReadProgress.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

// Plain C++ over the C library: the privileged tool links this file as it is.

namespace {

constexpr char kPrivatePrefix[] = ".tarvique-claim-";
constexpr std::size_t kPrivateDigits = 16;

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

// Whether the entry `name` of the folder `dirFd` carries the immutable or append-only
// attribute; false where that cannot be told.
bool isLockedAt(int dirFd, const char* name) {
    struct statx stx {};
    constexpr std::uint64_t kLocked = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    return ::statx(dirFd, name, flags, STATX_BASIC_STATS, &stx) == 0 &&
           (stx.stx_attributes & stx.stx_attributes_mask & kLocked) != 0;
}

// Removes the seen entries of one claimed folder, at most once each.
class Remover {
public:
    Remover(const std::vector<ScannedCopy::SeenEntry>& seen, ClaimedRemoval::Outcome& outcome,
            const std::atomic<bool>* stop, HeldAside* hold)
        : m_seen(seen), m_outcome(outcome), m_stop(stop), m_hold(hold) {}

    // Removes the entries of `seen` from `m_next` on that lie below `prefix` (the folder open
    // at `dirFd`); the check listed them parents first, each folder's entries right after
    // it. Answers 0, ESTALE at the first entry that is not what the check saw (or a folder
    // that holds more than it saw), ECANCELED once told to stop, or the errno value of a
    // failed removal; it stops there.
    int removeBelow(int dirFd, const std::string& prefix) {
        while (m_next < m_seen.size() &&
               m_seen[m_next].relativePath.compare(0, prefix.size(), prefix) == 0) {
            const ScannedCopy::SeenEntry& entry = m_seen[m_next++];
            const std::string name = entry.relativePath.substr(prefix.size());
            if (!entry.isFolder) {
                if (const int failure = unlinkFile(dirFd, name.c_str(), entry); failure != 0)
                    return failure;
                continue;
            }
            // Nothing added, removed or renamed in it since the check: its own times are the
            // ones seen then.
            if (!isSame(dirFd, name.c_str(), entry, true))
                return ESTALE;
            const UniqueFd sub(
                ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (sub.get() < 0)
                return errno;
            if (::fstat(sub.get(), &st) != 0 || std::uint64_t(st.st_ino) != entry.inode ||
                std::uint64_t(st.st_dev) != entry.device)
                return ESTALE;
            if (const int failure = removeBelow(sub.get(), entry.relativePath + '/'); failure != 0)
                return failure;
            // Its times moved with each entry taken out of it: only the item is compared, and
            // a folder that gained an entry meanwhile is not empty and stays.
            if (!isSame(dirFd, name.c_str(), entry, false))
                return ESTALE;
            if (stopped())
                return ECANCELED;
            if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
                return errno == ENOTEMPTY || errno == EEXIST ? ESTALE : errno;
            ReadProgress::note();
            ++m_outcome.removedEntries;
            if (m_hold)
                m_hold->noteRemoved(0);
        }
        return 0;
    }

    // Files of which a name went while another name keeps them on disk.
    std::uint64_t filesLeftUnderOtherNames() const { return m_linkedLeft.size(); }

private:
    // The same item as the check saw: device, inode and kind; with `times`, its size and
    // modification and change time too.
    bool isSame(int dirFd, const char* name, const ScannedCopy::SeenEntry& entry, bool times,
                struct stat* out = nullptr) const {
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            std::uint64_t(st.st_dev) != entry.device || std::uint64_t(st.st_ino) != entry.inode ||
            (entry.isFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            return false;
        if (out)
            *out = st;
        if (!times)
            return true;
        // Another name of the same file taken out just before changed its change time (the
        // link count), nothing else: its size and modification time still tell.
        const bool linkTaken = m_unlinkedFiles.count(entry.inode) != 0;
        return (entry.isFolder || st.st_size == entry.size) &&
               nanoseconds(st.st_mtim) == entry.modificationTimeNs &&
               (linkTaken || nanoseconds(st.st_ctim) == entry.changeTimeNs);
    }

    int unlinkFile(int dirFd, const char* name, const ScannedCopy::SeenEntry& entry) {
        // The last look right before the unlink: an append or a rewrite since the check shows
        // in the size or the times, a replacement in the inode.
        struct stat st {};
        if (!isSame(dirFd, name, entry, true, &st))
            return ESTALE;
        // A file that keeps other names: held across the unlink (see renew()).
        std::optional<ClaimedRemoval::HeldFile> held;
        if (st.st_nlink > 1)
            held.emplace(dirFd, name);
        // Right before the unlink: the looks above may have waited on the disk.
        if (stopped())
            return ECANCELED;
        if (::unlinkat(dirFd, name, 0) != 0)
            return errno;
        ReadProgress::note();
        ++m_outcome.removedEntries;
        renew(entry, st, held ? &*held : nullptr);
        m_unlinkedFiles.insert(entry.inode);
        // Another name keeps the file, and its bytes, on disk; unless that name is one this
        // removal takes later, which then frees them.
        std::uint64_t freed = 0;
        if (st.st_nlink > 1) {
            m_linkedLeft.insert(entry.inode);
        } else {
            m_linkedLeft.erase(entry.inode);
            freed = std::uint64_t(st.st_size);
            m_outcome.freedBytes += freed;
        }
        if (m_hold)
            m_hold->noteRemoved(freed);
        return 0;
    }

    bool stopped() const { return m_stop && m_stop->load(); }

    // After the unlink of a name of a file (`st` as it was right before, `held` across it
    // while it had other names): the file's new change time, when the removal's own unlinks
    // are all that moved it since the check saw it. A second name of it taken out carries
    // the chain on from the first one's renewal; anything else between breaks it.
    void renew(const ScannedCopy::SeenEntry& entry, const struct stat& st,
               const ClaimedRemoval::HeldFile* held) {
        std::optional<std::int64_t> checked;
        if (m_unlinkedFiles.count(entry.inode) == 0) {
            checked = entry.changeTimeNs; // the unlink's own look found it as the check saw
        } else if (const auto found = m_renewed.find(entry.inode);
                   found != m_renewed.end() && found->second &&
                   found->second->changeTimeAfterNs == nanoseconds(st.st_ctim)) {
            checked = found->second->changeTimeBeforeNs;
        }
        std::optional<RenewedChangeTime>& renewed = m_renewed[entry.inode];
        renewed.reset();
        if (held && checked &&
            held->wasExactly(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), st.st_size,
                             nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)))
            renewed = held->renewalAfter(*checked, 1);
    }

public:
    // The files whose names outside the folder stay, with their change times renewed.
    std::vector<RenewedChangeTime> renewed() const {
        std::vector<RenewedChangeTime> found;
        for (const auto& [inode, renewal] : m_renewed) {
            if (renewal && m_linkedLeft.count(inode) != 0)
                found.push_back(*renewal);
        }
        return found;
    }

private:
    const std::vector<ScannedCopy::SeenEntry>& m_seen;
    ClaimedRemoval::Outcome& m_outcome;
    const std::atomic<bool>* m_stop;
    HeldAside* m_hold;
    std::size_t m_next = 0;
    std::unordered_set<std::uint64_t> m_unlinkedFiles;
    std::unordered_set<std::uint64_t> m_linkedLeft;
    std::map<std::uint64_t, std::optional<RenewedChangeTime>> m_renewed;
};

std::string parentPathOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// How many of the seen entries are still there under the folder `claimed` of `parentFd`.
std::uint64_t countLeft(int parentFd, const std::string& claimed,
                        const std::vector<ScannedCopy::SeenEntry>& seen) {
    const UniqueFd folder(::openat(parentFd, claimed.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW));
    if (folder.get() < 0)
        return 0;
    std::uint64_t left = 0;
    for (const ScannedCopy::SeenEntry& entry : seen) {
        struct stat st {};
        if (::fstatat(folder.get(), entry.relativePath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            std::uint64_t(st.st_ino) == entry.inode)
            ++left;
    }
    return left;
}

} // namespace

namespace ClaimedRemoval {

HeldFile::HeldFile(int dirFd, const char* name) {
    m_fd = ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd >= 0 && (::fstat(m_fd, &m_before) != 0 || !S_ISREG(m_before.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
}

HeldFile::~HeldFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HeldFile::wasExactly(std::uint64_t device, std::uint64_t inode, std::int64_t size,
                          std::int64_t modificationTimeNs, std::int64_t changeTimeNs) const {
    return isOpen() && std::uint64_t(m_before.st_dev) == device &&
           std::uint64_t(m_before.st_ino) == inode && std::int64_t(m_before.st_size) == size &&
           nanoseconds(m_before.st_mtim) == modificationTimeNs &&
           nanoseconds(m_before.st_ctim) == changeTimeNs;
}

std::optional<RenewedChangeTime> HeldFile::renewalAfter(std::int64_t checkedChangeTimeNs,
                                                        nlink_t namesTaken) const {
    struct stat after {};
    if (!isOpen() || ::fstat(m_fd, &after) != 0)
        return std::nullopt;
    // Anything but the change time and the names taken differs: someone else changed it too
    // (a write, a chmod, a link made or taken away meanwhile), and it is left to the check.
    if (after.st_dev != m_before.st_dev || after.st_ino != m_before.st_ino ||
        after.st_mode != m_before.st_mode || after.st_uid != m_before.st_uid ||
        after.st_gid != m_before.st_gid || after.st_size != m_before.st_size ||
        nanoseconds(after.st_mtim) != nanoseconds(m_before.st_mtim) ||
        m_before.st_nlink < namesTaken || after.st_nlink != m_before.st_nlink - namesTaken ||
        after.st_nlink == 0)
        return std::nullopt;
    RenewedChangeTime renewed;
    renewed.device = std::uint64_t(after.st_dev);
    renewed.inode = std::uint64_t(after.st_ino);
    renewed.size = std::int64_t(after.st_size);
    renewed.modificationTimeNs = nanoseconds(after.st_mtim);
    renewed.changeTimeBeforeNs = checkedChangeTimeNs;
    renewed.changeTimeAfterNs = nanoseconds(after.st_ctim);
    return renewed;
}

KeptCopy keptCopyAmong(std::size_t count, const KeptCopyLook& lookAt, const struct stat& claimed,
                       std::size_t* standing) {
    bool unknown = false;
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
        struct stat found {};
        const std::optional<ScannedCopy::DiskState> looked = lookAt(i, &found);
        if (!looked)
            continue;
        const ScannedCopy::DiskState state = *looked;
        if (state == ScannedCopy::DiskState::Unchanged) {
            if (standing)
                *standing = i;
            return KeptCopy::Stands;
        }
        unknown = unknown || state == ScannedCopy::DiskState::Unreadable ||
                  state == ScannedCopy::DiskState::DiskNotReachable;
        // The claimed item itself, through another device: its inode number, kind and new
        // change time (a kept copy changed in the same tick is another item).
        const bool mirror = found.st_ino == claimed.st_ino &&
                            nanoseconds(found.st_ctim) == nanoseconds(claimed.st_ctim) &&
                            (found.st_mode & S_IFMT) == (claimed.st_mode & S_IFMT);
        changed = changed || (state == ScannedCopy::DiskState::Changed && !mirror);
    }
    return unknown ? KeptCopy::NotChecked : changed ? KeptCopy::Changed : KeptCopy::Missing;
}

std::string privateName() {
    unsigned char random[kPrivateDigits / 2] = {};
    if (::getrandom(random, sizeof(random), 0) != ssize_t(sizeof(random)))
        ::getentropy(random, sizeof(random));
    std::string name = kPrivatePrefix;
    static const char kHex[] = "0123456789abcdef";
    for (const unsigned char byte : random) {
        name.push_back(kHex[byte >> 4]);
        name.push_back(kHex[byte & 15]);
    }
    return name;
}

bool isPrivateName(const std::string& name) {
    const std::size_t prefix = sizeof(kPrivatePrefix) - 1;
    if (name.size() != prefix + kPrivateDigits || name.compare(0, prefix, kPrivatePrefix) != 0)
        return false;
    for (std::size_t i = prefix; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

int putBack(int parentFd, const std::string& claimedName, const std::string& name) {
    if (::renameat2(parentFd, claimedName.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
    return 0;
}

// Whether the private name `name` of the open folder `dirFd` holds the item `device`/`inode`
// of that kind.
static bool holdsClaim(int dirFd, const char* name, std::uint64_t device, std::uint64_t inode,
                       bool isFolder) {
    struct stat st {};
    return isPrivateName(name) && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           std::uint64_t(st.st_dev) == device && std::uint64_t(st.st_ino) == inode &&
           (isFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

std::string findClaim(int parentFd, std::uint64_t device, std::uint64_t inode, bool isFolder,
                      int* error) {
    std::string found;
    const int listed = ::openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) {
        if (error)
            *error = errno;
        return found;
    }
    const int failure = DirectoryEntries::forEach(listed, [&](int dirFd, const char* entry) {
        if (holdsClaim(dirFd, entry, device, inode, isFolder))
            found = entry;
        return found.empty();
    });
    if (error)
        *error = found.empty() ? failure : 0;
    return found;
}

std::string findClaim(int parentFd, const std::string& toldName, std::uint64_t device,
                      std::uint64_t inode, bool isFolder, int* error) {
    if (holdsClaim(parentFd, toldName.c_str(), device, inode, isFolder)) {
        if (error)
            *error = 0;
        return toldName;
    }
    return findClaim(parentFd, device, inode, isFolder, error);
}

Outcome removeCopy(int parentFd, const std::string& name, const ScannedCopy& copy,
                   const Hooks& hooks) {
    Outcome outcome;
    const auto stopped = [&] { return hooks.stop && hooks.stop->load(); };
    const auto refused = [&](Result result, int error) {
        outcome.result = result;
        outcome.error = error;
        return outcome;
    };
    if (stopped())
        return refused(Result::Stopped, ECANCELED);
    // The item as the scan recorded it, its own change time included, right before the claim
    // changes that time: a rewrite since the caller's checks, even with its times put back,
    // shows here and nowhere later.
    int readError = 0;
    switch (copy.itemStateAt(parentFd, name.c_str(), &readError)) {
    case ScannedCopy::DiskState::Unchanged:
        break;
    case ScannedCopy::DiskState::Gone:
        return refused(Result::Gone, ENOENT);
    case ScannedCopy::DiskState::DiskNotReachable:
        return refused(Result::Refused, ENODEV);
    case ScannedCopy::DiskState::Unreadable:
        return refused(Result::Refused, readError ? readError : EIO);
    case ScannedCopy::DiskState::Changed:
        return refused(Result::Changed, ESTALE);
    }
    ReadProgress::note();
    const std::string claimed = privateName();
    if (hooks.beforeClaim) {
        if (const int refusal = hooks.beforeClaim(claimed); refusal != 0)
            return refused(Result::Refused, refusal);
    }
    // The look and the note may have waited: right before the claim, nothing is claimed once
    // stopped.
    if (stopped())
        return refused(Result::Stopped, ECANCELED);
    const std::string claimedPath = parentPathOf(copy.path) + "/" + claimed;
    if (hooks.hold)
        hooks.hold->holding(parentFd, name, parentFd, claimed, claimedPath);
    if (::renameat2(parentFd, name.c_str(), parentFd, claimed.c_str(), RENAME_NOREPLACE) != 0) {
        outcome.error = errno;
        if (hooks.hold)
            hooks.hold->release();
        if (outcome.error == ENOENT) {
            outcome.result = Result::Gone;
        } else {
            outcome.result = Result::Refused;
            // A locked item, or a locked folder holding it, cannot be renamed; it cannot be
            // removed either, by anyone.
            outcome.locked = outcome.error == EPERM &&
                             (isLockedAt(parentFd, name.c_str()) || isLockedAt(parentFd, ""));
        }
        return outcome;
    }
    // The claim changed the item's own change time: from here on that is the one to find.
    struct stat claimedSt {};
    const bool claimedSeen =
        ::fstatat(parentFd, claimed.c_str(), &claimedSt, AT_SYMLINK_NOFOLLOW) == 0;
    // Whatever stops the removal from here on: what is left goes back under its name. Given
    // back already by whoever stopped the removal (HeldAside), it stands there.
    const auto finish = [&](Result result, int error) {
        outcome.result = result;
        outcome.error = error;
        const int failure = putBack(parentFd, claimed, name);
        struct stat back {};
        if (failure == 0 || (failure == ENOENT &&
                             ::fstatat(parentFd, name.c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0 &&
                             std::uint64_t(back.st_dev) == copy.device &&
                             std::uint64_t(back.st_ino) == copy.inode)) {
            if (hooks.hold)
                hooks.hold->release();
        } else {
            outcome.leftAt = claimedPath;
        }
        return outcome;
    };
    if (!claimedSeen)
        return finish(Result::Changed, ESTALE);
    if (stopped())
        return finish(Result::Stopped, ECANCELED);
    ReadProgress::note();

    std::vector<ScannedCopy::SeenEntry> seen;
    switch (copy.stateAt(parentFd, claimed.c_str(), &readError, true, &seen)) {
    case ScannedCopy::DiskState::Unchanged:
        break;
    case ScannedCopy::DiskState::Unreadable:
        return finish(Result::Refused, readError ? readError : EIO);
    default:
        return finish(Result::Changed, ESTALE);
    }
    if (hooks.hold)
        hooks.hold->setSeenEntries(seen.size());
    // Nobody may remove a locked entry, nor anything from a locked folder: the copy would be
    // left half removed. Seen before the first unlink, it is left whole.
    for (const ScannedCopy::SeenEntry& entry : seen) {
        if (entry.locked) {
            outcome.locked = true;
            return finish(Result::Refused, EPERM);
        }
    }
    if (isLockedAt(parentFd, claimed.c_str())) {
        outcome.locked = true;
        return finish(Result::Refused, EPERM);
    }
    if (stopped())
        return finish(Result::Stopped, ECANCELED);
    // A copy that stays must still hold the bytes, now that the item is claimed: a mirror of
    // it lost it with the claim.
    if (hooks.keptCopy) {
        switch (hooks.keptCopy(claimedSt)) {
        case KeptCopy::Stands:
            break;
        case KeptCopy::Missing:
            return finish(Result::LastCopy, 0);
        case KeptCopy::NotChecked:
            return finish(Result::KeptCopyNotChecked, 0);
        case KeptCopy::Changed:
            return finish(Result::KeptCopyChanged, 0);
        }
    }
    if (stopped())
        return finish(Result::Stopped, ECANCELED);

    const auto sameAsClaimed = [&](struct stat* st) {
        return ::fstatat(parentFd, claimed.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
               st->st_dev == claimedSt.st_dev && st->st_ino == claimedSt.st_ino &&
               (st->st_mode & S_IFMT) == (claimedSt.st_mode & S_IFMT);
    };
    if (!copy.isFolder) {
        // The last look: still the claimed file, not written since the claim.
        struct stat st {};
        if (!sameAsClaimed(&st) || st.st_size != copy.size ||
            nanoseconds(st.st_mtim) != nanoseconds(claimedSt.st_mtim) ||
            nanoseconds(st.st_ctim) != nanoseconds(claimedSt.st_ctim))
            return finish(Result::Changed, ESTALE);
        // A file that keeps other names: held across the unlink, which moves its change time,
        // so that what recorded the time checked before the claim can learn the new one.
        std::optional<HeldFile> held;
        if (st.st_nlink > 1)
            held.emplace(parentFd, claimed.c_str());
        // Right before the unlink: the last look may have waited on the disk.
        if (stopped())
            return finish(Result::Stopped, ECANCELED);
        if (::unlinkat(parentFd, claimed.c_str(), 0) != 0)
            return finish(Result::Refused, errno);
        ReadProgress::note();
        if (hooks.hold)
            hooks.hold->release();
        outcome.result = Result::Removed;
        outcome.removedEntries = 1;
        // A name of a file that has others frees nothing: the file stays under them.
        if (st.st_nlink > 1)
            outcome.filesLeftUnderOtherNames = 1;
        else
            outcome.freedBytes = std::uint64_t(st.st_size);
        // The chain of change times is all the removal's own: the one checked before the
        // claim, the claim's (found again at the last look), and the unlink's.
        if (held && copy.changeTimeNs &&
            held->wasExactly(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), st.st_size,
                             nanoseconds(st.st_mtim), nanoseconds(st.st_ctim))) {
            if (auto renewed = held->renewalAfter(*copy.changeTimeNs, 1))
                outcome.renewed.push_back(*renewed);
        }
        return outcome;
    }

    const UniqueFd folder(
        ::openat(parentFd, claimed.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folderSt {};
    if (folder.get() < 0 || ::fstat(folder.get(), &folderSt) != 0)
        return finish(Result::Refused, errno);
    if (folderSt.st_dev != claimedSt.st_dev || folderSt.st_ino != claimedSt.st_ino)
        return finish(Result::Changed, ESTALE);
    Remover remover(seen, outcome, hooks.stop, hooks.hold);
    int failure = remover.removeBelow(folder.get(), std::string());
    outcome.filesLeftUnderOtherNames = remover.filesLeftUnderOtherNames();
    outcome.renewed = remover.renewed();
    struct stat st {};
    if (failure == 0 && !sameAsClaimed(&st))
        failure = ESTALE;
    if (failure == 0 && stopped())
        failure = ECANCELED;
    if (failure == 0) {
        if (::unlinkat(parentFd, claimed.c_str(), AT_REMOVEDIR) == 0) {
            ++outcome.removedEntries;
            if (hooks.hold)
                hooks.hold->release();
            outcome.result = Result::Removed;
            return outcome;
        }
        failure = errno == ENOTEMPTY || errno == EEXIST ? ESTALE : errno;
    }
    outcome.leftEntries = countLeft(parentFd, claimed, seen);
    const Result result = failure == ESTALE                   ? Result::Changed
                          : failure == ECANCELED && stopped() ? Result::Stopped
                          : outcome.anythingRemoved()         ? Result::PartlyRemoved
                                                              : Result::Refused;
    return finish(result, failure);
}

} // namespace ClaimedRemoval
