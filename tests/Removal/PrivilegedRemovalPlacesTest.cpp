// Where the privileged tool removes, on a system of the test's own (a private mount
// namespace, a chroot with tmpfs over every folder at stake, the tool started as the
// application starts it): system content however it is mounted and whenever it was
// mounted, the places of removable disks and homes, and the routes that stay refused.
#include "Platform/AuthorizationManager.h"
#include "PrivilegedRemovalSupport.h"
#include "Removal/DuplicatesRootRemover.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using PrivilegedRemovalSupport::askAll;
using PrivilegedRemovalSupport::bind;
using PrivilegedRemovalSupport::contents;
using PrivilegedRemovalSupport::enterSystemOfItsOwn;
using PrivilegedRemovalSupport::giveAway;
using PrivilegedRemovalSupport::inPrivateMounts;
using PrivilegedRemovalSupport::mountTmpfs;
using PrivilegedRemovalSupport::overlay;
using PrivilegedRemovalSupport::PrivateMountsRun;
using PrivilegedRemovalSupport::toolPath;

class PrivilegedRemovalPlacesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AuthorizationManager::GetInstance().setLauncher({}); }
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(toolPath())) << toolPath().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "/system")));
        m_toolFolder = QFile::encodeName(QFileInfo(toolPath()).canonicalPath());
    }

    QTemporaryDir m_dir;
    QByteArray m_root;
    QByteArray m_toolFolder;
};

// Content of system folders reached without passing through them (binds of a subfolder, of
// /var/tmp, a second mount of the root's file system), and mounts made on /efi, /boot and a
// bind made after the tool started, are refused, files and folders alike; copies on a disk
// that udisks mounted at /run/media/<user>/ and in a home under /var/home go, and nothing
// above them does. The refusals of before stay: /etc through binds of /etc and /, routes
// through /proc and /dev/fd, mount points, links; a hard link of a system file goes, and the
// system file stays.
TEST_F(PrivilegedRemovalPlacesTest, SystemContentIsKnownByWhereItLiesOnTheMountsOfEachRequest) {
    const QByteArray system = m_root + "/system";
    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (!enterSystemOfItsOwn(system, m_toolFolder))
            skip("cannot build a system of the test's own");
        // The system's own /var, /run and /boot are never within reach.
        if (!mountTmpfs("/var") || !mountTmpfs("/run") || !mountTmpfs("/boot"))
            skip("cannot put tmpfs over /var, /run and /boot");
        QByteArray passwd = contents("/etc/passwd");
        passwd += "alice:x:1001:1001::/var/home/alice:/bin/sh\n"
                  "bob:x:1002:1002::/home/bob:/bin/sh\n";
        if (!giveAway({{"/var/home/alice", 1001}, {"/home/bob", 1002}}))
            skip("cannot make the homes");
        const std::vector<std::pair<QByteArray, QByteArray>> files = {
            {"/etc/passwd", passwd},
            {"/etc/canary", "canary"},
            {"/etc/ssh/ssh_host_key", "host key"},
            {"/etc/ssh/keys/k", "key"},
            {"/var/tmp/cache-file", "cache"},
            {"/var/tmp/cachedir/c", "cache"},
            {"/var/home/alice/copy", "alice's copy"},
            {"/var/home/alice/folder-copy/x", "alice's folder"},
            {"/var/home/alice/kept", "alice's kept copy"},
            {"/var/home/ghost/x", "no one's"},
            {"/home/bob/copy", "bob's copy"},
            {"/srv/data/copy", "a copy"},
            {"/srv/data/folder/x", "a folder copy"},
            {"/srv/data/first", "the first request"},
        };
        for (const auto& [file, bytes] : files) {
            if (!TestSupport::writeFile(file, bytes))
                skip("cannot write in the system of the test's own");
        }
        // Mounts from before the tool starts.
        if (!bind("/etc/ssh", "/srv/sshbind") || !bind("/etc", "/srv/etcalias") ||
            !QDir().mkpath("/mnt/pool/@") ||
            ::mount("/", "/mnt/pool/@", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            !bind("/", "/mnt/again") || !mountTmpfs("/run/media/alice/USB") ||
            !mountTmpfs("/run/media/mallory/USB") || !mountTmpfs("/srv/vol"))
            skip("cannot mount in the system of the test's own");
        // Through the second mount of the root's file system: its own /var folder, which the
        // tmpfs hides at /var.
        if (!TestSupport::writeFile("/mnt/again/var/leftover", "under /var") ||
            !TestSupport::writeFile("/run/media/alice/USB/copy", "on the disk") ||
            !TestSupport::writeFile("/run/media/alice/USB/folder-copy/x", "on the disk") ||
            !TestSupport::writeFile("/run/media/mallory/USB/x", "not a user's disk") ||
            !TestSupport::writeFile("/srv/vol/sys/file", "a library") ||
            !bind("/srv/vol/sys", "/opt/sys") ||
            ::link("/srv/vol/sys/file", "/srv/vol/link") != 0 ||
            ::symlink("/etc", "/srv/linkdir") != 0)
            skip("cannot write in the system of the test's own");

        DuplicatesRootRemover remover("/app/Tarvique");
        QByteArray out = askAll(remover, {{"/srv/data/first", 0, ""}});
        // Mounts made after the tool started.
        if (!mountTmpfs("/efi") || !mountTmpfs("/boot") || !bind("/var/tmp", "/srv/vartmp") ||
            !TestSupport::writeFile("/efi/EFI/BOOT/BOOTX64.EFI", "boot loader") ||
            !TestSupport::writeFile("/boot/vmlinuz", "kernel") ||
            !TestSupport::writeFile("/boot/grub/grub.cfg", "boot menu"))
            skip("cannot mount after the tool started");

        const QByteArray pid = QByteArray::number(::getpid());
        // The tool's own descriptor of that number is whatever it is: any /dev/fd route
        // passes a link first.
        const int etc = ::open("/etc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QByteArray etcFd = QByteArray::number(etc);
        out += askAll(remover,
                      {
                          // A bind of a system subfolder, of /var/tmp, a second mount of the root.
                          {"/srv/sshbind/ssh_host_key", EPERM, "/etc/ssh/ssh_host_key"},
                          {"/srv/sshbind/keys", EPERM, "/etc/ssh/keys/k"},
                          {"/mnt/again/var/leftover", EPERM, "/mnt/again/var/leftover"},
                          // Mounted after the start.
                          {"/efi/EFI/BOOT/BOOTX64.EFI", EPERM, "/efi/EFI/BOOT/BOOTX64.EFI"},
                          {"/efi/EFI", EPERM, "/efi/EFI/BOOT/BOOTX64.EFI"},
                          {"/boot/vmlinuz", EPERM, "/boot/vmlinuz"},
                          {"/boot/grub", EPERM, "/boot/grub/grub.cfg"},
                          {"/srv/vartmp/cache-file", EPERM, "/var/tmp/cache-file"},
                          {"/srv/vartmp/cachedir", EPERM, "/var/tmp/cachedir/c"},
                          // Removable disks and homes: their content, nothing above it.
                          {"/run/media/alice/USB/copy", 0, ""},
                          {"/run/media/alice/USB/folder-copy", 0, ""},
                          {"/run/media/alice/USB", EPERM, "/run/media/mallory/USB/x"},
                          {"/run/media/alice", EPERM, "/run/media/mallory/USB/x"},
                          {"/run/media", EPERM, "/run/media/mallory/USB/x"},
                          {"/run/media/mallory/USB/x", EPERM, "/run/media/mallory/USB/x"},
                          {"/var/home/alice/copy", 0, ""},
                          {"/var/home/alice/folder-copy", 0, ""},
                          {"/var/home/alice", EPERM, "/var/home/alice/kept"},
                          {"/var/home", EPERM, "/var/home/alice/kept"},
                          {"/var/home/ghost/x", EPERM, "/var/home/ghost/x"},
                          {"/home/bob/copy", 0, ""},
                          // Refused before, and still.
                          {"/srv/etcalias/canary", EPERM, "/etc/canary"},
                          {"/mnt/pool/@/etc/canary", EPERM, "/etc/canary"},
                          {"/proc/self/root/etc/canary", ELOOP, "/etc/canary"},
                          {"/proc/" + pid + "/root/etc/canary", ELOOP, "/etc/canary"},
                          {"/dev/fd/" + etcFd + "/canary", ELOOP, "/etc/canary"},
                          {"/srv/linkdir/canary", ELOOP, "/etc/canary"},
                          {"/srv/sshbind", EBUSY, "/etc/ssh/ssh_host_key"},
                          {"/opt/sys/file", EPERM, "/opt/sys/file"},
                          {"/srv/vol/sys/file", EPERM, "/srv/vol/sys/file"},
                          {"/srv/vol/link", 0, ""},
                          // Controls.
                          {"/srv/data/copy", 0, ""},
                          {"/srv/data/folder", 0, ""},
                      });
        // The hard link went; the system file stays whole, its last name.
        struct stat st {};
        if (::stat("/opt/sys/file", &st) != 0 || st.st_nlink != 1 ||
            contents("/opt/sys/file") != "a library")
            out += "the system file behind the hard link changed\n";
        return out;
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
}

// A person's home counts only where the folder it leads to is the person's own and lies in no
// system content, but below /home and /var/home: a home not made yet that someone else turns
// into a link to /etc/sys1 (or to a folder in /var/home that is no one's), a home at
// /etc/sys3 and one reached through a link to /etc give no way into /etc. An overlay is what
// its layers are: one with a layer in /etc is refused in a home, on a removable disk's place
// and anywhere else. Controls: real homes under /home and /var/home, a home reached through
// a link (to /srv/vh and, as on an atomic desktop, into /var/home), a removable disk, and an
// overlay whose layers lie in a home.
TEST_F(PrivilegedRemovalPlacesTest, HomesAndOverlaysThatLeadIntoSystemContentAreNoWayIn) {
    const QByteArray system = m_root + "/system";
    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (!enterSystemOfItsOwn(system, m_toolFolder))
            skip("cannot build a system of the test's own");
        if (!mountTmpfs("/var") || !mountTmpfs("/run") || !mountTmpfs("/boot"))
            skip("cannot put tmpfs over /var, /run and /boot");
        QByteArray passwd = contents("/etc/passwd");
        passwd += "alice:x:1001:1001::/var/home/alice:/bin/sh\n"
                  "bob:x:1002:1002::/home/bob:/bin/sh\n"
                  "carol:x:1003:1003::/srv/homelink/carol:/bin/sh\n"
                  "dave:x:1004:1004::/home/dave:/bin/sh\n"
                  // Homes not made yet.
                  "guest:x:1005:1005::/tmp/guest-x:/bin/sh\n"
                  "guest2:x:1006:1006::/tmp/guest-y:/bin/sh\n"
                  "etcuser:x:1007:1007::/etc/sys3:/bin/sh\n"
                  "linkuser:x:1008:1008::/srv/etclink/sys2:/bin/sh\n"
                  "mallory:x:1009:1009::/home/mallory:/bin/sh\n";
        const std::vector<std::pair<QByteArray, QByteArray>> files = {
            {"/etc/passwd", passwd},
            {"/etc/sys1/other", "system 1"},
            {"/etc/sys2/other", "system 2"},
            {"/etc/sys3/other", "system 3"},
            {"/var/home/alice/copy", "alice's copy"},
            {"/var/home/alice/kept", "alice's kept copy"},
            {"/var/home/ghost/x", "no one's"},
            {"/var/home/dave/copy", "dave's copy"},
            {"/var/home/dave/kept", "dave's kept copy"},
            {"/home/bob/copy", "bob's copy"},
            {"/srv/vh/carol/copy", "carol's copy"},
            {"/srv/data/first", "the first request"},
            // The layers of the overlays.
            {"/srv/ovlow/lowfile", "a lower layer"},
            {"/etc/ovup/upfile", "an upper layer in /etc"},
            {"/etc/ovup2/sub/x", "an upper layer in /etc"},
            {"/etc/ovlow3/lowfile3", "a lower layer in /etc"},
            {"/etc/ovup5/file5", "an upper layer in /etc"},
            {"/var/home/alice/low4/lowfile4", "alice's lower layer"},
            {"/var/home/alice/up4/upfile4", "alice's upper layer"},
            {"/var/home/alice/up4/sub4/x", "alice's upper layer"},
        };
        for (const auto& [file, bytes] : files) {
            if (!TestSupport::writeFile(file, bytes))
                skip("cannot write in the system of the test's own");
        }
        if (!giveAway({{"/var/home/alice", 1001},
                       {"/home/bob", 1002},
                       {"/srv/vh/carol", 1003},
                       {"/var/home/dave", 1004},
                       {"/etc/sys3", 1007},
                       {"/etc/sys2", 1008},
                       {"/home/mallory", 1009}}) ||
            !QDir().mkpath("/srv/homelink") ||
            ::symlink("/srv/vh/carol", "/srv/homelink/carol") != 0 ||
            ::symlink("/var/home/dave", "/home/dave") != 0 ||
            ::symlink("/etc", "/srv/etclink") != 0)
            skip("cannot make the homes");
        if (!mountTmpfs("/run/media/alice/USB") ||
            !TestSupport::writeFile("/run/media/alice/USB/copy", "on the disk") ||
            !overlay("/var/home/alice/ov", "/srv/ovlow", "/etc/ovup", "/etc/ovwork") ||
            !overlay("/run/media/alice/OV", "/srv/ovlow", "/etc/ovup2", "/etc/ovwork2") ||
            !overlay("/var/home/alice/ov3", "/etc/ovlow3", "/var/home/alice/up3",
                     "/var/home/alice/work3") ||
            !overlay("/var/home/alice/ov4", "/var/home/alice/low4", "/var/home/alice/up4",
                     "/var/home/alice/work4") ||
            !overlay("/srv/ov5", "/srv/ovlow", "/etc/ovup5", "/etc/ovwork5"))
            skip("cannot mount in the system of the test's own");

        DuplicatesRootRemover remover("/app/Tarvique");
        QByteArray out = askAll(remover, {{"/srv/data/first", 0, ""}});
        // Another user puts links where the guests' homes will be, once the tool runs.
        if (::symlink("/etc/sys1", "/tmp/guest-x") != 0 ||
            ::lchown("/tmp/guest-x", 1009, 1009) != 0 ||
            ::symlink("/var/home/ghost", "/tmp/guest-y") != 0 ||
            ::lchown("/tmp/guest-y", 1009, 1009) != 0)
            skip("cannot make the links");

        out += askAll(remover, {
                                   // Homes that lead into system content.
                                   {"/etc/sys1/other", EPERM, "/etc/sys1/other"},
                                   {"/var/home/ghost/x", EPERM, "/var/home/ghost/x"},
                                   {"/etc/sys3/other", EPERM, "/etc/sys3/other"},
                                   {"/etc/sys2/other", EPERM, "/etc/sys2/other"},
                                   // Overlays with a layer in /etc.
                                   {"/var/home/alice/ov/upfile", EPERM, "/etc/ovup/upfile"},
                                   {"/run/media/alice/OV/sub", EPERM, "/etc/ovup2/sub/x"},
                                   {"/var/home/alice/ov3/lowfile3", EPERM, "/etc/ovlow3/lowfile3"},
                                   {"/srv/ov5/file5", EPERM, "/etc/ovup5/file5"},
                                   // The homes themselves stay.
                                   {"/var/home/alice", EPERM, "/var/home/alice/kept"},
                                   {"/var/home/dave", EPERM, "/var/home/dave/kept"},
                                   // Controls.
                                   {"/var/home/alice/copy", 0, ""},
                                   {"/home/bob/copy", 0, ""},
                                   {"/srv/vh/carol/copy", 0, ""},
                                   {"/var/home/dave/copy", 0, ""},
                                   {"/run/media/alice/USB/copy", 0, ""},
                                   {"/var/home/alice/ov4/upfile4", 0, ""},
                                   {"/var/home/alice/ov4/sub4", 0, ""},
                               });
        return out;
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
}

} // namespace
