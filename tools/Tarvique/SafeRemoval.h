#pragma once

#include "Removal/ClaimedRemoval.h"
#include "Removal/ScannedCopy.h"

#include <functional>

#include <string>

// How the privileged tool removes a copy. It runs as root for an unprivileged caller, so it
// trusts nothing in the request and removes only what the request proves:
// - the path must be absolute, without empty, "." or ".." components;
// - system folders are known by their device and inode, recorded when the tool starts
//   (protectSystemFolders()), never by the text of a path: a request whose walk passes
//   through one of them, or names one, by whatever path (a bind mount, a second mount of a
//   btrfs volume) is refused (EPERM). The root and /home may be walked through, but neither
//   they nor anything directly inside them is removed: a top-level folder (/srv, /mnt,
//   /media, /tmp included) is a system's or a volume's, a folder in /home someone's home;
//   so is every home of the password database, and a folder holding one (EPERM);
// - no symbolic link is followed anywhere: the path is opened one component at a time with
//   O_NOFOLLOW, and everything is done relative to the parent's descriptor; a last
//   component that is itself a link is refused (ELOOP);
// - a mount point, or a folder with a mount point anywhere inside, is refused (EBUSY);
// - the copy is checked with the application's own re-check (ScannedCopy), run to the end:
//   the same device, inode, kind and change time, a file's size and modification time, a
//   folder's every entry unchanged since the scan (ESTALE otherwise; ENOENT when it is gone
//   from the folder the scan saw, ENODEV when that folder is not there any more);
// - it is then claimed: renamed to a private name in the same folder (never replacing
//   anything), and what stands under that name is checked again, so that an item swapped in
//   between the check and the removal is put back and refused (ESTALE);
// - a folder loses only the entries that check saw, each still the same item (device,
//   inode, kind, size, modification and change time) when it goes; a folder that then holds
//   anything else stays, with that content, under its own name (ESTALE). An entry that is
//   immutable or append-only stops it before the first unlink (EPERM, and the outcome says
//   locked). The claim and the removal are the application's own (ClaimedRemoval).
namespace SafeRemoval {

// Records the device and inode of the system folders. Call once, as the tool starts.
void protectSystemFolders();

// 0 when the path's text passes the rules above, else the errno value that refuses it.
int checkPath(const std::string& path);

// Removes the copy at `copy.path` when it passes every rule above. `claimed` is told the
// private name right after the claim, before anything is removed; false puts the item back.
// The outcome says what happened on disk: removed, refused with the errno value, or stopped
// part-way with what was freed and where the rest lies.
ClaimedRemoval::Outcome removeCopy(const ScannedCopy& copy,
                                   const std::function<bool(const std::string&)>& claimed = {});

} // namespace SafeRemoval
