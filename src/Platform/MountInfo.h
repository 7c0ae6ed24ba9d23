#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The mounts of this process's mount namespace, as /proc/self/mountinfo lists them. Plain C++
// over the C library: the privileged tool reads it too.
struct MountInfoEntry {
    std::uint64_t id = 0;       // the mount's id, the one statx() gives as STATX_MNT_ID
    std::uint64_t parentId = 0; // the mount it is mounted on (itself, or unlisted, at the top)
    dev_t device = 0;           // the file system's device, the same for every mount of it
    // The folder of that file system that the mount shows, from the file system's own root
    // ("/" for the whole of it; "/@" for a btrfs subvolume, "/etc/ssh" for a bind mount).
    std::string root;
    // Where it is mounted, from this process's root.
    std::string mountPoint;
    std::string type; // "ext4", "tmpfs", "proc", "fuse.sshfs"
    // The file system's own options, as the kernel writes them: a value keeps its escapes
    // ("\054" for a comma in an overlay's layer path), so that the commas between options
    // are the only ones ("rw,lowerdir=/a:/b,upperdir=/c,workdir=/d").
    std::string superOptions;
};

namespace MountInfo {

// The entries of a mountinfo text, in its order. Lines that do not have the form are left
// out; "\040" and the other escapes of a path are turned back into their bytes.
std::vector<MountInfoEntry> parse(std::string_view text);

// The table as it is now, read in one go so that it is one consistent picture (the kernel
// gathers each read under its lock; a table changed between two reads could show a mount
// twice or not at all). 0, or the errno value of the failure.
int read(std::vector<MountInfoEntry>* entries);

// True for the types of pseudo file systems: kernel interfaces, automount points and desktop
// bridges that hold no files of the user's.
bool isPseudoType(std::string_view type);

// `text` with the kernel's escapes undone: a backslash and three octal digits, as it writes a
// space, tab, newline and backslash in a path, and a comma in an option's value too.
std::string unescape(std::string_view text);

} // namespace MountInfo
