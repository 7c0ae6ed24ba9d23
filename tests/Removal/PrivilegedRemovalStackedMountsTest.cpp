// What the privileged tool takes from stacked mounts and from the person asking, on a system of
// the test's own (a private mount namespace, a chroot with tmpfs over /etc and the other
// folders at stake), asked by an ordinary user through a copy of the tool that runs as root
// whoever starts it, as pkexec runs it: overlays whose options' text no longer leads to the
// layers the kernel uses, FUSE mirrors of /etc served by root, /home bound from a folder of
// /etc, and places the person asking may not look into.
#include "Platform/AuthorizationManager.h"
#include "PrivilegedRemovalSupport.h"
#include "Removal/DuplicatesRootRemover.h"
#include "StallingDisk.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using PrivilegedRemovalSupport::askAll;
using PrivilegedRemovalSupport::askAllAs;
using PrivilegedRemovalSupport::bind;
using PrivilegedRemovalSupport::contents;
using PrivilegedRemovalSupport::enterSystemOfItsOwn;
using PrivilegedRemovalSupport::exists;
using PrivilegedRemovalSupport::giveAway;
using PrivilegedRemovalSupport::Identity;
using PrivilegedRemovalSupport::identityOf;
using PrivilegedRemovalSupport::inPrivateMounts;
using PrivilegedRemovalSupport::mountTmpfs;
using PrivilegedRemovalSupport::PrivateMountsRun;
using PrivilegedRemovalSupport::runAs;
using PrivilegedRemovalSupport::toolForAnyone;
using PrivilegedRemovalSupport::toolPath;

constexpr uid_t kAlice = 1001;
constexpr uid_t kBob = 1002;
const std::vector<QByteArray> kOverlayKinds = {"dotdot", "relinked", "unbound"};

// An overlay at `at` of layers named as given: nothing is made at those names, so that a name
// may lead where the kernel resolves it rather than where its text seems to.
bool mountOverlay(const char* at, const QByteArray& lower, const QByteArray& upper,
                  const QByteArray& work) {
    const QByteArray options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
    return QDir().mkpath(at) && ::mount("overlay", at, "overlay", 0, options.constData()) == 0;
}

bool makeFolders(const std::vector<QByteArray>& folders, uid_t owner) {
    for (const QByteArray& folder : folders) {
        if (!QDir().mkpath(QFile::decodeName(folder)) ||
            ::chown(folder.constData(), owner, owner) != 0)
            return false;
    }
    return true;
}

// A FUSE pass-through of `backing` at `at`, mounted by root for `uid` as fusermount mounts
// one (the table names that user as its owner) and served by a process of that user, which
// ends with the process that made it.
bool mountFuseServedBy(uid_t uid, const QByteArray& backing, const char* at) {
    const int fuse = ::open("/dev/fuse", O_RDWR);
    if (fuse < 0 || !QDir().mkpath(at) || ::chown(at, uid, uid) != 0)
        return false;
    const QByteArray owner = QByteArray::number(uid);
    const QByteArray options = "fd=" + QByteArray::number(fuse) +
                               ",rootmode=40000,user_id=" + owner + ",group_id=" + owner +
                               ",allow_other";
    if (::mount("sorvanta", at, "fuse.sorvanta", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        return false;
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t parent = ::getpid();
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(ready[0]);
        // Set after the change of user, which clears it.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 ||
            ::getppid() != parent)
            ::_exit(1);
        StallingDisk disk(backing, "/dev/fd/" + QByteArray::number(fuse));
        const char up = disk.isMounted() ? '1' : '0';
        (void)!::write(ready[1], &up, 1);
        for (;;)
            ::pause();
    }
    ::close(fuse);
    ::close(ready[1]);
    char up = '0';
    const bool answered = server > 0 && ::read(ready[0], &up, 1) == 1;
    ::close(ready[0]);
    return answered && up == '1';
}

// A disk of its own at `at`: an ext4 image in `image` on a loop device that goes once the
// disk is unmounted (with the namespace at the latest).
bool mountLoopDisk(const QByteArray& image, const char* at) {
    const int file = ::open(image.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0 || ::ftruncate(file, 16 << 20) != 0)
        return false;
    const pid_t mkfs = ::fork();
    if (mkfs == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl("/usr/sbin/mkfs.ext4", "mkfs.ext4", "-q", "-F", image.constData(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    if (mkfs < 0 || ::waitpid(mkfs, &status, 0) != mkfs || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    bool mounted = false;
    // Another test may take the free device first.
    for (int tries = 0; control >= 0 && tries < 20 && !mounted; ++tries) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        const QByteArray device = "/dev/loop" + QByteArray::number(number);
        const int loop = ::open(device.constData(), O_RDWR | O_CLOEXEC);
        loop_config config{};
        config.fd = std::uint32_t(file);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (loop >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0)
            mounted = QDir().mkpath(at) && ::mount(device.constData(), at, "ext4", 0, nullptr) == 0;
        if (loop >= 0)
            ::close(loop);
    }
    if (control >= 0)
        ::close(control);
    ::close(file);
    return mounted;
}

class PrivilegedRemovalStackedMountsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AuthorizationManager::GetInstance().setLauncher({}); }
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(toolPath())) << toolPath().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_system = QFile::encodeName(QDir(m_dir.path()).canonicalPath()) + "/system";
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_system)));
        m_toolFolder = QFile::encodeName(QFileInfo(toolPath()).canonicalPath());
    }

    // Enters the test's own system with /var, /run and /boot of its own, alice (1001) and bob
    // (1002) at /home/<name> with `more` accounts, and a copy of the tool that runs as root
    // for them; false when that cannot be made.
    bool enterSystem(const QByteArray& more = {}) {
        if (!enterSystemOfItsOwn(m_system, m_toolFolder) || !mountTmpfs("/var") ||
            !mountTmpfs("/run") || !mountTmpfs("/boot"))
            return false;
        const QByteArray passwd = contents("/etc/passwd") +
                                  "alice:x:1001:1001::/home/alice:/bin/sh\n"
                                  "bob:x:1002:1002::/home/bob:/bin/sh\n" +
                                  more;
        m_tool = toolForAnyone("/app/Tarvique", "/srv/tool");
        return TestSupport::writeFile("/etc/passwd", passwd) && !m_tool.isEmpty() &&
               giveAway({{"/home/alice", kAlice}, {"/home/bob", kBob}});
    }

    QTemporaryDir m_dir;
    QByteArray m_system;
    QByteArray m_toolFolder;
    QByteArray m_tool;
};

// Overlays with their upper layer in /etc, named so that the text no longer leads there: a
// layer named through ".." after a link into /etc, a link re-pointed to a folder of alice's
// after the mount, a bind of /etc (or of a folder in it) unmounted after the mount with a
// plain folder of alice's left in its place; each mounted in alice's home, at
// /run/media/alice/<name> and at a place that is neither. And root's FUSE mirrors of an /etc
// folder in her home and at /run/media/alice/<name>. Asked by alice, all are refused and the
// /etc files keep their bytes. Controls removed: overlays whose layers all lie in her home
// (one with them named through a link and ".."), her own FUSE pass-through of a folder of
// hers, and a loop-mounted disk at /run/media/alice/<name>.
TEST_F(PrivilegedRemovalStackedMountsTest, MountsShowingSystemContentAreRefusedWhereverTheyAre) {
    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (!enterSystem())
            skip("cannot build a system of the test's own");
        std::vector<PrivilegedRemovalSupport::Case> cases;
        const std::vector<std::pair<QByteArray, QByteArray>> places = {
            {"h", "/home/alice"}, {"m", "/run/media/alice"}, {"n", "/srv"}};
        for (const auto& [tag, base] : places) {
            // The real layers in /etc.
            for (const QByteArray& kind : kOverlayKinds) {
                if (!TestSupport::writeFile("/etc/" + kind + "-" + tag + "/up/f",
                                            "system " + kind + " " + tag) ||
                    !makeFolders({"/etc/" + kind + "-" + tag + "/work"}, 0))
                    skip("cannot write the layers");
            }
            if (!TestSupport::writeFile("/srv/low/lowfile", "a lower layer") ||
                !makeFolders({"/etc/sub"}, 0) ||
                ::symlink("/etc/sub", ("/srv/link-" + tag).constData()) != 0 ||
                ::symlink(("/etc/relinked-" + tag).constData(), ("/srv/rel-" + tag).constData()) !=
                    0)
                skip("cannot make the links");
            // A bind of /etc itself for the removable disk's place, of a folder of it elsewhere.
            const QByteArray bound =
                tag == "m" ? QByteArray("/srv/etcbind-m/unbound-m") : base + "/bnd-" + tag;
            if (tag == "m" ? !bind("/etc", "/srv/etcbind-m")
                           : !bind(("/etc/unbound-" + tag).constData(), bound.constData()))
                skip("cannot bind /etc");
            const QByteArray at = base + "/ov-" + tag + "-";
            if (!mountOverlay(at + "dotdot", "/srv/low",
                              "/srv/link-" + tag + "/../dotdot-" + tag + "/up",
                              "/srv/link-" + tag + "/../dotdot-" + tag + "/work") ||
                !mountOverlay(at + "relinked", "/srv/low", "/srv/rel-" + tag + "/up",
                              "/srv/rel-" + tag + "/work") ||
                !mountOverlay(at + "unbound", "/srv/low", bound + "/up", bound + "/work"))
                skip("cannot mount the overlays");
            // Then the names lead into alice's folders, as the text without ".." did already.
            const QByteArray decoy = "/home/alice/decoy-" + tag;
            if (!makeFolders({"/srv/dotdot-" + tag + "/up", decoy + "/up", decoy + "/work"},
                             kAlice) ||
                ::unlink(("/srv/rel-" + tag).constData()) != 0 ||
                ::symlink(decoy.constData(), ("/srv/rel-" + tag).constData()) != 0 ||
                ::umount2((tag == "m" ? QByteArray("/srv/etcbind-m") : bound).constData(), 0) !=
                    0 ||
                !makeFolders({bound + "/up", bound + "/work"}, kAlice))
                skip("cannot change the names after the mounts");
            for (const QByteArray& kind : kOverlayKinds)
                cases.push_back({at + kind + "/f", EPERM, "/etc/" + kind + "-" + tag + "/up/f"});
        }
        // Root's mirrors of /etc/sys1, which any user may enter.
        if (!TestSupport::writeFile("/etc/sys1/canary", "system 1") ||
            !QDir().mkpath("/home/alice/mirror") || !QDir().mkpath("/run/media/alice/MIRROR"))
            skip("cannot make the mirrors' folders");
        StallingDisk homeMirror("/etc/sys1", "/home/alice/mirror", "allow_other");
        StallingDisk mediaMirror("/etc/sys1", "/run/media/alice/MIRROR", "allow_other");
        if (!homeMirror.isMounted() || !mediaMirror.isMounted())
            skip("cannot mount the FUSE mirrors");
        cases.push_back({"/home/alice/mirror/canary", EPERM, "/etc/sys1/canary"});
        cases.push_back({"/run/media/alice/MIRROR/canary", EPERM, "/etc/sys1/canary"});

        // Controls.
        if (!TestSupport::writeFile("/home/alice/okl/lowfile", "alice's lower layer") ||
            !TestSupport::writeFile("/home/alice/oku/f", "alice's upper layer") ||
            !makeFolders({"/home/alice/okw"}, 0) ||
            !mountOverlay("/home/alice/ovok", "/home/alice/okl", "/home/alice/oku",
                          "/home/alice/okw") ||
            !TestSupport::writeFile("/home/alice/data/copy", "alice's copy") ||
            !makeFolders({"/home/alice/data"}, kAlice) ||
            ::chown("/home/alice/data/copy", kAlice, kAlice) != 0 ||
            !mountFuseServedBy(kAlice, "/home/alice/data", "/home/alice/fuse") ||
            !mountLoopDisk("/srv/disk.img", "/run/media/alice/DISK") ||
            !TestSupport::writeFile("/run/media/alice/DISK/copy", "on the disk"))
            skip("cannot mount the controls");
        // Layers named through a link and "..", which lead where the kernel took them.
        if (!TestSupport::writeFile("/home/alice/in/okl2/lowfile", "alice's lower layer") ||
            !TestSupport::writeFile("/home/alice/in/oku2/f", "alice's upper layer") ||
            !makeFolders({"/home/alice/in/deep", "/home/alice/in/okw2"}, 0) ||
            ::symlink("/home/alice/in/deep", "/home/alice/lnk") != 0 ||
            !mountOverlay("/home/alice/ovdots", "/home/alice/lnk/../okl2",
                          "/home/alice/lnk/../oku2", "/home/alice/lnk/../okw2"))
            skip("cannot mount the overlay named through a link");
        cases.push_back({"/home/alice/ovok/f", 0, ""});
        cases.push_back({"/home/alice/ovdots/f", 0, ""});
        cases.push_back({"/home/alice/fuse/copy", 0, ""});
        cases.push_back({"/run/media/alice/DISK/copy", 0, ""});

        QByteArray out = askAllAs(kAlice, kAlice, m_tool, cases);
        // Alice's own server removed her file for her.
        if (exists("/home/alice/data/copy"))
            out += "/home/alice/data/copy: still there\n";
        return out;
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
}

// With /home bound from a folder of /etc, a person's folder there is /etc's: nothing in it is
// removed. A real home (under /var/home) is served.
TEST_F(PrivilegedRemovalStackedMountsTest, HomeBoundFromSystemContentGivesNothing) {
    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (!enterSystem("carol:x:1003:1003::/var/home/carol:/bin/sh\n"))
            skip("cannot build a system of the test's own");
        if (!TestSupport::writeFile("/etc/homes/bob/x", "in /etc") ||
            !TestSupport::writeFile("/etc/homes/bob/sub/y", "in /etc") ||
            !giveAway({{"/etc/homes/bob", kBob}, {"/var/home/carol", 1003}}) ||
            !TestSupport::writeFile("/var/home/carol/x", "carol's") ||
            ::umount2("/home", MNT_DETACH) != 0 || !bind("/etc/homes", "/home"))
            skip("cannot bind /home from /etc");
        DuplicatesRootRemover remover("/app/Tarvique");
        return askAll(remover, {
                                   {"/home/bob/x", EPERM, "/etc/homes/bob/x"},
                                   {"/home/bob/sub", EPERM, "/etc/homes/bob/sub/y"},
                                   {"/etc/homes/bob/x", EPERM, "/etc/homes/bob/x"},
                                   {"/var/home/carol/x", 0, ""},
                               });
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
}

// What the tool answers alice about places she may not look into (bob's 0700 folder) is the
// same whatever is there: a request's own path, an existing file or a missing one, with its
// true identity or a stale one, answers EACCES; a copy of hers whose kept copy lies there is
// kept as one whose kept copy could not be read, whether that exists or not. In a folder of
// bob's she may search, the answers tell what is there, as she could see herself, and the
// controls go.
TEST_F(PrivilegedRemovalStackedMountsTest, PlacesThePersonMayNotLookIntoAnswerAlike) {
    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (!enterSystem())
            skip("cannot build a system of the test's own");
        // The files "gone" go once their identities are taken: missing from the folder that
        // held them.
        for (const char* file :
             {"/home/bob/private/there", "/home/bob/private/sub/deeper", "/home/bob/private/gone",
              "/home/bob/open/there", "/home/bob/open/kept", "/home/bob/open/gone"}) {
            if (!TestSupport::writeFile(file, "bob's") || ::chown(file, kBob, kBob) != 0)
                skip("cannot write bob's files");
        }
        for (const char* file : {"/home/alice/c1", "/home/alice/c2", "/home/alice/c3",
                                 "/home/alice/c4", "/home/alice/c5"}) {
            if (!TestSupport::writeFile(file, "alice's copy") || ::chown(file, kAlice, kAlice) != 0)
                skip("cannot write alice's files");
        }
        if (!giveAway({{"/home/bob/private", kBob},
                       {"/home/bob/private/sub", kBob},
                       {"/home/bob/open", kBob}}) ||
            ::chmod("/home/bob/private", 0700) != 0)
            skip("cannot close bob's folder");

        const auto stale = [](const QByteArray& path) {
            Identity identity = identityOf(path);
            identity.changeTimeNs = *identity.changeTimeNs - 1;
            return identity;
        };
        const auto elsewhere = [](const QByteArray& path) {
            Identity identity = identityOf(path);
            identity.parentInode += 1000;
            return identity;
        };
        // What the answer says of the kept copy.
        enum Kept { Nothing, NotChecked, LastCopy };
        struct Row {
            QByteArray path;
            Identity identity;
            QByteArray keeper; // the kept copy of the group, its true identity
            int error;
            Kept kept;
        };
        const QByteArray there = "/home/bob/private/there";
        const QByteArray gone = "/home/bob/private/gone";
        const std::vector<Row> rows = {
            // Where alice may not look: alike.
            {there, identityOf(there), "", EACCES, Nothing},
            {there, stale(there), "", EACCES, Nothing},
            {gone, identityOf(gone), "", EACCES, Nothing},
            {gone, elsewhere(gone), "", EACCES, Nothing},
            {"/home/bob/private/none/x", identityOf("/home/bob/private/none/x"), "", EACCES,
             Nothing},
            {"/home/bob/private/sub/deeper", stale("/home/bob/private/sub/deeper"), "", EACCES,
             Nothing},
            {"/home/alice/c1", identityOf("/home/alice/c1"), there, EIO, NotChecked},
            {"/home/alice/c2", identityOf("/home/alice/c2"), gone, EIO, NotChecked},
            // Where she may: what is there.
            {"/home/bob/open/gone", identityOf("/home/bob/open/gone"), "", ENOENT, Nothing},
            {"/home/bob/open/gone", elsewhere("/home/bob/open/gone"), "", ENODEV, Nothing},
            {"/home/bob/open/there", stale("/home/bob/open/there"), "", ESTALE, Nothing},
            {"/home/alice/c3", identityOf("/home/alice/c3"), "/home/bob/open/gone", EIO, LastCopy},
            // Controls.
            {"/home/alice/c4", identityOf("/home/alice/c4"), "/home/bob/open/kept", 0, Nothing},
            {"/home/alice/c5", identityOf("/home/alice/c5"), "", 0, Nothing},
            {"/home/bob/open/there", identityOf("/home/bob/open/there"), "", 0, Nothing},
        };
        std::vector<Identity> keepers;
        for (const Row& row : rows)
            keepers.push_back(identityOf(row.keeper));
        if (::unlink(gone.constData()) != 0 || ::unlink("/home/bob/open/gone") != 0)
            skip("cannot remove the files gone");
        QByteArray out = runAs(kAlice, kAlice, [&] {
            DuplicatesRootRemover remover(QFile::decodeName(m_tool));
            QByteArray wrong;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Row& row = rows[i];
                const std::vector<const Identity*> kept{&keepers[i]};
                const bool removed = remover.removeFileAtPath(
                    row.path, row.identity, row.keeper.isEmpty() ? nullptr : &kept);
                const auto answer = remover.lastReport().answer;
                if (removed != (row.error == 0) || answer.error != row.error ||
                    answer.keptCopyNotChecked != (row.kept == NotChecked) ||
                    answer.lastCopy != (row.kept == LastCopy))
                    wrong += row.path + " (row " + QByteArray::number(qulonglong(i)) +
                             "): answered " + QByteArray::number(answer.error) + " flags " +
                             QByteArray::number(answer.keptCopyNotChecked) +
                             QByteArray::number(answer.lastCopy) + "\n";
            }
            return wrong;
        });
        // Nothing of bob's closed folder went; the controls did.
        for (const char* file :
             {"/home/bob/private/there", "/home/bob/private/sub/deeper", "/home/alice/c1",
              "/home/alice/c2", "/home/alice/c3", "/home/bob/open/kept"}) {
            if (contents(file) == "<missing>")
                out += QByteArray(file) + ": lost\n";
        }
        for (const char* file : {"/home/alice/c4", "/home/alice/c5", "/home/bob/open/there"}) {
            if (exists(file))
                out += QByteArray(file) + ": still there\n";
        }
        return out;
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
}

} // namespace
