#pragma once

#include <QByteArray>

#include <sys/stat.h>

// The rules a Trash folder of the freedesktop.org Trash is used by, apart from the move
// itself (FileManager): what an item is called inside the Trash, and whether a folder found
// there is the user's own. Plain functions, safe from any thread.
namespace TrashFolder {

// The name of the record beside the item in info/: the item's name in files/ plus this.
inline constexpr char kRecordSuffix[] = ".trashinfo";
inline constexpr int kRecordSuffixLength = int(sizeof kRecordSuffix) - 1;

// The name an item called `name` takes in files/, at most `limit` bytes long (the longest
// name the volume takes less the record's suffix, so that the record's name fits too):
// `name` itself followed by "." and `unique` when `unique` is given. A name that does not
// fit loses bytes at its start, so its end (the extension) stays; the cut moves forward to
// the start of a UTF-8 character where the bytes there are UTF-8. The record's Path= keeps
// the whole original path, so nothing of the name is lost for a restore.
QByteArray nameInTrash(const QByteArray& name, const QByteArray& unique, int limit);

// A short suffix that makes a name in the Trash unique with near certainty: 8 characters of
// [0-9a-z] from a random source (about 41 bits), so that finding a free name takes a try or
// two however many items of one name the Trash already holds.
QByteArray uniqueSuffix();

// Whether the file system of the given statfs type (and mount type, as /proc/self/mountinfo
// names it) keeps Unix owners and modes. FAT, exFAT and NTFS (the kernel's drivers and
// ntfs-3g, a "fuseblk" mount) give every entry the owner and mode of the mount options, so
// a mode there says nothing of who may write: a folder the user owns there is the user's,
// whatever its mode.
bool keepsUnixOwnership(long fileSystemType, const QByteArray& mountType);

// Whether the folder open as `fd` lies on a file system that keeps Unix owners and modes.
bool keepsUnixOwnership(int fd);

// Whether anyone but the owner may write in the folder described by `st`: write permission
// for others, or for a group that is not the owner's own private group (named as the user
// and without other members).
bool othersMayWrite(const struct stat& st);

} // namespace TrashFolder
