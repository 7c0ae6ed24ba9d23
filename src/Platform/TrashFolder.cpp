#include "Platform/TrashFolder.h"

#include "Platform/MountTable.h"

#include <grp.h>
#include <linux/magic.h>
#include <mutex>
#include <pwd.h>
#include <random>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Not in every kernel's headers: the classic NTFS driver and ntfs3.
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether `gid` names the user's own private group: a group called as the user, of which no
// one else is a member. Asked of the system's user database once per group and process.
bool isOwnPrivateGroup(gid_t gid) {
    static std::mutex mutex;
    static std::unordered_map<gid_t, bool> known;
    std::lock_guard lock(mutex);
    const auto found = known.find(gid);
    if (found != known.end())
        return found->second;
    bool own = false;
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* userFound = nullptr;
    group grp{};
    group* groupFound = nullptr;
    if (::getpwuid_r(::getuid(), &user, buffer.data(), buffer.size() / 2, &userFound) == 0 &&
        userFound &&
        ::getgrgid_r(gid, &grp, buffer.data() + buffer.size() / 2, buffer.size() / 2,
                     &groupFound) == 0 &&
        groupFound && QByteArray(grp.gr_name) == QByteArray(user.pw_name)) {
        own = true;
        for (char** member = grp.gr_mem; member && *member; ++member) {
            if (QByteArray(*member) != QByteArray(user.pw_name))
                own = false;
        }
    }
    known.emplace(gid, own);
    return own;
}

} // namespace

namespace TrashFolder {

QByteArray nameInTrash(const QByteArray& name, const QByteArray& unique, int limit) {
    const QByteArray suffix = unique.isEmpty() ? QByteArray() : "." + unique;
    const qsizetype room = qsizetype(limit) - suffix.size();
    if (room <= 0)
        return suffix.right(limit);
    if (name.size() <= room)
        return name + suffix;
    qsizetype cut = name.size() - room;
    // Start at a character of its own where there is one near: at most three continuation
    // bytes follow a lead byte. Bytes that are no UTF-8 are cut where they fall.
    qsizetype start = cut;
    while (start < name.size() && start - cut < 3 && isContinuationByte(name[start]))
        ++start;
    if (start < name.size() && !isContinuationByte(name[start]))
        cut = start;
    return name.mid(cut) + suffix;
}

QByteArray uniqueSuffix() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 random{(std::uint64_t(std::random_device{}()) << 32) ^
                                        std::random_device{}()};
    QByteArray suffix(8, '0');
    std::uint64_t bits = random();
    for (char& digit : suffix) {
        digit = kDigits[bits % 36];
        bits /= 36;
    }
    return suffix;
}

bool keepsUnixOwnership(long fileSystemType, const QByteArray& mountType) {
    switch (fileSystemType) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case kNtfsMagic:
    case kNtfs3Magic:
        return false;
    case FUSE_SUPER_MAGIC:
        // A disk of its own through FUSE: ntfs-3g or exfat-fuse. Other FUSE file systems
        // (sshfs and the like) show the owners and modes of what they stand for.
        return mountType != "fuseblk";
    default:
        return true;
    }
}

bool keepsUnixOwnership(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    QByteArray mountType;
    if (info.f_type == FUSE_SUPER_MAGIC) {
        struct stat st {};
        static MountTable mounts;
        if (::fstat(fd, &st) == 0)
            mountType = mounts.typeOfDevice(st.st_dev);
    }
    return keepsUnixOwnership(long(info.f_type), mountType);
}

bool othersMayWrite(const struct stat& st) {
    if (st.st_mode & S_IWOTH)
        return true;
    return (st.st_mode & S_IWGRP) && !isOwnPrivateGroup(st.st_gid);
}

} // namespace TrashFolder
