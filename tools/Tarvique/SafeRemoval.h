#pragma once

#include "Removal/ClaimedRemoval.h"
#include "Removal/ScannedCopy.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// How the privileged tool removes a copy. It runs as root for an unprivileged caller, so it
// trusts nothing in the request and removes only what the request proves:
// - the path must be absolute, without empty, "." or ".." components;
// - system content, homes and top-level folders are known by where they lie in their file
//   system, on the mounts as they are at the request (ProtectedPlaces.h), never by the text
//   of a path: system content reached by whatever path (a bind mount of /etc or of /, a
//   second mount of a btrfs volume, a disk mounted at /boot since the tool started) is
//   refused (EPERM), and so is anything directly in / or /home, every home of the password
//   database and a folder holding one or holding system content. The content of people's
//   homes (also under /var/home) and of the disks mounted at /run/media/<user>/ may go; an
//   overlay counts by the layers the kernel uses, a FUSE mount served for anyone else is
//   system content;
// - no symbolic link is followed anywhere: the path is opened one component at a time with
//   O_NOFOLLOW, and everything is done relative to the parent's descriptor; a last
//   component that is itself a link is refused (ELOOP);
// - the way to the item, and to each copy that stays, is looked at only as far as the person
//   asking may look (PersonAsking.h): a folder on it that they may not search stops it there
//   with EACCES, whatever lies beyond, and a copy that stays there counts as not readable;
// - a mount point, or a folder with a mount point anywhere inside (in any mount of its file
//   system), is refused (EBUSY);
// - the copy is checked with the application's own re-check (ScannedCopy), run to the end:
//   the same device, inode, kind and change time, a file's size and modification time, a
//   folder's every entry unchanged since the scan (ESTALE otherwise; ENOENT when it is gone
//   from the folder the scan saw, ENODEV when that folder is not there any more);
// - it is then claimed: renamed to a private name in the same folder (never replacing
//   anything), and what stands under that name is checked again, so that an item swapped in
//   between the check and the removal is put back and refused (ESTALE);
// - before the first unlink, when the request says a copy of the group must stay, one of the
//   copies it names must still stand with its whole recorded identity, each asked of its
//   file system afresh (LastCopy when none is left, KeptCopyChanged when one is there but
//   changed, KeptCopyNotChecked when none stood and one could not be read): a mirror of the
//   item (an overlay's merged view, a FUSE mirror) went away with the claim, and a copy
//   rewritten since the application's checks no longer holds the bytes;
// - a folder loses only the entries that check saw, each still the same item (device,
//   inode, kind, size, modification and change time) when it goes; a folder that then holds
//   anything else stays, with that content, under its own name (ESTALE). An entry that is
//   immutable or append-only stops it before the first unlink (EPERM, and the outcome says
//   locked). The claim and the removal are the application's own (ClaimedRemoval).
namespace SafeRemoval {

// 0 when the path's text passes the rules above, else the errno value that refuses it.
int checkPath(const std::string& path);

// Removes the copy at `copy.path` when it passes every rule above. `claiming` is told the
// private name right before the claim's rename (so that, should the tool end or its disk stop
// answering at the rename, the application knows where the item may lie); false refuses the
// removal with nothing touched.
// `keepers`, when given, are the copies of its group that stay, one of which must still
// stand (none given: none can). The outcome says what happened on disk: removed, refused
// with the errno value, or stopped part-way with what was freed and where the rest lies.
// `stop`, once set, stops it as ClaimedRemoval's stop does (the application hung up or gave
// the request up); `hold`, when given, is told what is held aside and how far the removal
// came, for the thread that sets `stop` to give it back at once.
ClaimedRemoval::Outcome removeCopy(const ScannedCopy& copy,
                                   const std::function<bool(const std::string&)>& claiming = {},
                                   const std::vector<ScannedCopy>* keepers = nullptr,
                                   const std::atomic<bool>* stop = nullptr,
                                   HeldAside* hold = nullptr);

// Gives the item an earlier tool claimed as `claimedName` (a private name, in the folder of
// `path`) its name back, after that tool ended half-way: the path passes the same rules, no
// link is followed, and nothing standing under the name is replaced (EEXIST). Answers 0 or
// the errno value of the refusal or failure.
int putBack(const std::string& path, const std::string& claimedName);

// Gives the item `copy` names its name back when an earlier tool claimed it and ended before
// it told the private name: looked for among the private names of its folder (which must
// still be the scanned one) by its device, inode and kind, with the same rules as putBack().
// Answers 0, ENOENT when no private name holds it, or the errno value of the refusal or
// failure; `leftAt` gets where it lies when it could not be given its name back.
int findAndPutBack(const ScannedCopy& copy, std::string* leftAt);

} // namespace SafeRemoval
