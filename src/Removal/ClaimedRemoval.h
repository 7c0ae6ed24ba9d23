#pragma once

#include "FileTree/RenewedChangeTime.h"
#include "Platform/HeldAside.h"
#include "Removal/ScannedCopy.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

// The one way a copy is deleted for good, by the application and by the privileged tool
// alike: both link this file (plain C++ over the C library, no Qt).
//
// 1. The claim: the item itself is checked against the scan (its change time included,
//    which the claim then changes) and renamed to a private name in the same folder, never
//    replacing anything. From then on nobody else reaches it by its name: an editor saving
//    under the name, or a program writing into the folder by its path, makes a new item
//    there.
// 2. What stands under the private name is checked again against the scan (ScannedCopy);
//    that check lists every entry it saw, with its identity and times.
// 3. Before the first unlink, whatever can stop the removal half-way is looked at: an
//    immutable or append-only entry (nobody may remove it, not even root). And a copy of its
//    group that stays must still stand as the scan recorded it: a mirror of the item (an
//    overlay's merged view of its lower folder, a FUSE mirror) went away with the claim, and
//    a kept copy rewritten since the caller's checks no longer holds the bytes. Nothing is
//    removed then.
//    A stop from outside (Hooks::stop) is looked at after every step that may have waited on
//    a disk and right before every step that renames or removes: once it is set, the claim is
//    not made, nothing more is unlinked, and what is left goes back under its name.
// 4. Only the entries the check saw are removed, each at its own unlink still the same item
//    (device, inode, kind, and for a file its size, modification and change time); a folder
//    only once empty. Whatever appeared or changed stays. A file's bytes count as freed only
//    when its last name goes.
// 5. What is left goes back under the item's name (never replacing what took the name
//    meanwhile: it then keeps the private name, and the outcome says where it lies).
namespace ClaimedRemoval {

enum class Result {
    Removed,       // everything the check saw is gone, and nothing else was there
    Gone,          // nothing stood under the name to claim
    Changed,       // not the scanned copy, or it changed while being removed (see Outcome)
    Refused,       // nothing removed: `error` says why (the claim refused, a locked entry, ...)
    PartlyRemoved, // a removal failed part-way (`error`); the rest is left
    LastCopy,      // nothing removed: no copy of its group that stays is left
    KeptCopyNotChecked, // nothing removed: no kept copy stood, and one could not be read
    KeptCopyChanged,    // nothing removed: no kept copy stood, and one is there but changed
    Stopped,            // stopped from outside (`Hooks::stop`); what is left is put back
};

// What the copies of a group that stay are found to be, right before the first unlink.
enum class KeptCopy {
    Stands,     // one of them is still there with its whole recorded identity
    Missing,    // none is there any more
    NotChecked, // none was seen standing, and one could not be read
    Changed,    // none stands as recorded, but one is there, changed (rewritten, replaced, a
                // folder that gained or lost an entry): it may no longer hold the bytes
};

struct Outcome {
    Result result = Result::Refused;
    int error = 0; // the errno value of a refusal or a failure
    // An entry carries the immutable or append-only attribute: no one may remove it as it is.
    bool locked = false;
    // The sizes of the files whose last name went: a name of a file that has others frees
    // nothing (the link count at its unlink tells).
    std::uint64_t freedBytes = 0;
    // Files of which a name went while another name, outside what was removed, keeps them on
    // disk: their bytes were not freed.
    std::uint64_t filesLeftUnderOtherNames = 0;
    std::uint64_t removedEntries = 0; // entries below the item unlinked, and the item itself
    std::uint64_t leftEntries = 0;    // entries the check saw that are still there
    // Where what is left lies when it could not go back under its own name; empty when it
    // is back under that name or nothing is left.
    std::string leftAt;
    // Files a name of which went while other names keep them, and whose change time that
    // removal moved and nothing else (see HeldFile): what the scan recorded of their other
    // names may take the new change time.
    std::vector<RenewedChangeTime> renewed;

    bool anythingRemoved() const { return removedEntries != 0; }
};

struct Hooks {
    // Told the private name the item is about to be claimed as, before the claim: so that the
    // claim can be found again should this process end half-way. An errno value other than 0
    // refuses the removal, with nothing touched.
    std::function<int(const std::string& claimedName)> beforeClaim;
    // Asked after the claim and its check, right before the first unlink, with what the claim
    // left of the item (its new change time): whether a copy of the group that stays still
    // stands (see keptCopyAmong()). Without it no copy needs to stay.
    std::function<KeptCopy(const struct stat& claimed)> keptCopy;
    // Once set (by another thread), nothing more is removed: what is left goes back under
    // the item's name, and the outcome is Stopped. Looked at after every step that may have
    // waited, and right before the claim and every unlink.
    const std::atomic<bool>* stop = nullptr;
    // Told what is held aside and how far the removal came, for the thread that sets `stop`
    // to give the item its name back at once (HeldAside).
    HeldAside* hold = nullptr;
};

// A descriptor on a file held across one change this process (or the privileged tool for it)
// makes to its names, so that what the change did to the file itself can be told afterwards,
// whatever its names are by then.
class HeldFile {
public:
    // Opens the file `name` of the open folder `dirFd` (O_PATH, never following a link) and
    // reads it; not open when that fails or it is no regular file.
    HeldFile(int dirFd, const char* name);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The file as it was when opened.
    const struct stat& before() const { return m_before; }
    // Whether it was then the item `device`/`inode` with that size and those times.
    bool wasExactly(std::uint64_t device, std::uint64_t inode, std::int64_t size,
                    std::int64_t modificationTimeNs, std::int64_t changeTimeNs) const;
    // Read right after the change, which took `namesTaken` of its names away from where they
    // were counted (1 for an unlink, 0 for a rename): the file still has a name, and the
    // change moved its change time and nothing else (the same item, kind, size, modification
    // time, owner and mode, and exactly that many names fewer). `checkedChangeTimeNs` is the
    // change time the caller's check saw before its own change; the answer carries it as the
    // time the renewal replaces. Nothing otherwise.
    std::optional<RenewedChangeTime> renewalAfter(std::int64_t checkedChangeTimeNs,
                                                  nlink_t namesTaken) const;

private:
    int m_fd = -1;
    struct stat m_before {};
};

// Removes the copy `copy` that stands as `name` in the open folder `parentFd`. The item
// itself is checked right before its claim; a folder's entries are checked after it.
// `copy.path` names where it lies, for the outcome's `leftAt`. Every step that answers
// counts as progress of the calling thread (ReadProgress).
Outcome removeCopy(int parentFd, const std::string& name, const ScannedCopy& copy,
                   const Hooks& hooks = {});

// What the copies of a group that stay are, right after the claim of an item (`claimed`: its
// status then), each looked at in the order given: `lookAt(i, found)` for i below `count`
// says what stands at the i-th (ScannedCopy's check, asked of its file system afresh;
// `found` gets what the look at the item itself saw), or nothing to pass it over. Stands at
// the first that stands with its whole recorded identity (`standing` gets its place); else
// NotChecked when one could not be read, Changed when one is there but not as recorded,
// Missing when none is there. One that now shows the claimed item's own inode number and new
// change time is that item seen through a mirror of it (an overlay's merged view, a FUSE
// mirror): it holds no other copy of the bytes, and counts as gone.
using KeptCopyLook =
    std::function<std::optional<ScannedCopy::DiskState>(std::size_t i, struct stat* found)>;
KeptCopy keptCopyAmong(std::size_t count, const KeptCopyLook& lookAt, const struct stat& claimed,
                       std::size_t* standing = nullptr);

// A name nobody else uses in a folder: ".tarvique-claim-" and 16 hexadecimal digits.
std::string privateName();
bool isPrivateName(const std::string& name);

// Gives `claimedName` in the open folder `parentFd` its name `name` back, never replacing
// anything. 0 or the errno value of the failure.
int putBack(int parentFd, const std::string& claimedName, const std::string& name);

// The private name in the open folder `parentFd` under which the item `device`/`inode` of
// that kind lies (a claim whose name was never told: a remover that ended right after it);
// empty when none holds it. `error` gets the errno value when the folder cannot be listed.
std::string findClaim(int parentFd, std::uint64_t device, std::uint64_t inode, bool isFolder,
                      int* error = nullptr);
// The same, looked for first under `toldName`, the private name the claim was told under
// (when its remover got as far as telling it).
std::string findClaim(int parentFd, const std::string& toldName, std::uint64_t device,
                      std::uint64_t inode, bool isFolder, int* error = nullptr);

} // namespace ClaimedRemoval
