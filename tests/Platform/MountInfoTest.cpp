#include "Platform/MountInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

TEST(MountInfoTest, ReadsEveryFieldTheRulesNeedAndDropsLinesOfAnotherForm) {
    const std::vector<MountInfoEntry> entries = MountInfo::parse(
        // Optional fields before the "-", a btrfs subvolume as the root.
        "29 1 0:26 /@ / rw,relatime shared:1 master:2 - btrfs /dev/nvme0n1p3 rw,ssd\n"
        // Escaped space, tab, newline and backslash in both paths.
        "40 29 8:17 /a\\040b /run/media/alice/MY\\040DISK\\011\\012\\134 rw - vfat /dev/sdb1 rw\n"
        "not a mount line\n"
        "41 29 8:x / /srv rw - ext4 /dev/sda1 rw\n"  // a device that is no number
        "42 29 8:1 / /srv rw shared:3\n"             // no type
        "43 29 8:1 relative /srv rw - ext4 /dev/x\n" // a root that is no path
        "44 40 259:65537 / /mnt/x rw - fuse.sshfs host: rw\n"
        // A file system's own options keep their escapes.
        "45 29 0:41 / /srv/ov rw - overlay overlay rw,lowerdir=/l\\134\\0541:/l2,upperdir=/u");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 29u);
    EXPECT_EQ(entries[0].parentId, 1u);
    EXPECT_EQ(entries[0].device, makedev(0, 26));
    EXPECT_EQ(entries[0].root, "/@");
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[0].type, "btrfs");
    EXPECT_EQ(entries[1].root, "/a b");
    EXPECT_EQ(entries[1].mountPoint, "/run/media/alice/MY DISK\t\n\\");
    EXPECT_EQ(entries[1].type, "vfat");
    EXPECT_EQ(entries[2].device, makedev(259, 65537));
    EXPECT_EQ(entries[2].type, "fuse.sshfs");
    EXPECT_EQ(entries[2].superOptions, "rw");
    EXPECT_EQ(entries[0].superOptions, "rw,ssd");
    EXPECT_EQ(entries[3].type, "overlay");
    EXPECT_EQ(entries[3].superOptions, "rw,lowerdir=/l\\134\\0541:/l2,upperdir=/u");
}

// The live table: the root's mount is in it with the id statx gives, and the device that
// files on it report.
TEST(MountInfoTest, TheLiveTableHoldsTheMountOfTheRoot) {
    std::vector<MountInfoEntry> entries;
    ASSERT_EQ(MountInfo::read(&entries), 0);
    struct statx stx {};
    ASSERT_EQ(::statx(AT_FDCWD, "/proc", AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx), 0);
    ASSERT_TRUE(stx.stx_mask & STATX_MNT_ID);
    bool found = false;
    for (const MountInfoEntry& entry : entries) {
        if (entry.id == stx.stx_mnt_id) {
            found = true;
            EXPECT_EQ(entry.mountPoint, "/proc");
            EXPECT_EQ(entry.type, "proc");
            EXPECT_EQ(entry.device, makedev(stx.stx_dev_major, stx.stx_dev_minor));
            EXPECT_TRUE(MountInfo::isPseudoType(entry.type));
        }
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(MountInfo::isPseudoType("ext4"));
}

} // namespace
