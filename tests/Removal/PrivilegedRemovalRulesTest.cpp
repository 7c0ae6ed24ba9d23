// What the privileged tool refuses to remove, asked through the real client with crafted
// requests. The tool runs with the test's own rights (no launcher), so whatever it would
// wrongly remove is within the test's reach: each refusal is checked on disk.
#include "Platform/AuthorizationManager.h"
#include "PrivilegedRemovalSupport.h"
#include "Removal/DuplicatesRootRemover.h"
#include "RemoverFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using PrivilegedRemovalSupport::enterSystemOfItsOwn;
using PrivilegedRemovalSupport::exists;
using PrivilegedRemovalSupport::identityOf;
using PrivilegedRemovalSupport::inPrivateMounts;
using PrivilegedRemovalSupport::PrivateMountsRun;
using PrivilegedRemovalSupport::shallowIdentityOf;
using PrivilegedRemovalSupport::toolPath;
using Identity = PrivilegedRemovalSupport::Identity;

QByteArray contents(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class PrivilegedRemovalRulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AuthorizationManager::GetInstance().setLauncher({}); }
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(toolPath())) << toolPath().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
    }
    QByteArray path(const char* relative) const { return m_root + "/" + relative; }

    QTemporaryDir m_dir;
    QByteArray m_root;
};

// Asked with their true identity, so that only the rule stands in the way. None of these is
// opened beyond its identity, let alone walked.
TEST_F(PrivilegedRemovalRulesTest, TopLevelFoldersHomeFoldersAndTheirParentsAreRefused) {
    std::vector<QByteArray> paths = {"/home",  "/opt", "/srv", "/mnt",
                                     "/media", "/tmp", "/run", "/root"};
    // Refused by rule before anything is looked at: no such folder is needed.
    const QByteArray unknownHome = "/home/sorvanta-no-user-" + QByteArray::number(::getpid());
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (entry->pw_dir && entry->pw_dir[0] == '/' && exists(entry->pw_dir))
            paths.push_back(entry->pw_dir);
    }
    ::endpwent();

    DuplicatesRootRemover remover(toolPath());
    for (const QByteArray& p : paths) {
        if (!exists(p))
            continue;
        const Identity identity = shallowIdentityOf(p);
        EXPECT_FALSE(remover.removeFileAtPath(p, identity)) << p.constData();
        EXPECT_EQ(remover.lastToolError(), EPERM) << p.constData();
        EXPECT_TRUE(exists(p)) << p.constData();
        // The same folder still: its times are not compared, since others (other tests in
        // /tmp among them) write into these shared folders meanwhile.
        const Identity after = shallowIdentityOf(p);
        EXPECT_EQ(after.device, identity.device) << p.constData();
        EXPECT_EQ(after.inode, identity.inode) << p.constData();
        EXPECT_EQ(after.isFolder, identity.isFolder) << p.constData();
    }
    EXPECT_FALSE(remover.removeFileAtPath(unknownHome, Identity{}));
    EXPECT_EQ(remover.lastToolError(), EPERM) << "a rule, not a missing folder";

    // The tool still removes what it may.
    ASSERT_TRUE(TestSupport::writeFile(path("copy"), "copy"));
    EXPECT_TRUE(remover.removeFileAtPath(path("copy"), identityOf(path("copy"))));
    EXPECT_FALSE(exists(path("copy")));
}

TEST_F(PrivilegedRemovalRulesTest, AnItemThatIsNotTheOneScannedIsRefused) {
    struct Case {
        const char* name;
        QByteArray path;
        // Changes the disk after the identity was recorded.
        std::function<void()> change;
        // Turns the recorded identity into the request's.
        std::function<void(Identity&)> request;
        std::vector<QByteArray> survivors;
    };
    const auto write = [](const QByteArray& p, const QByteArray& data) {
        ASSERT_TRUE(TestSupport::writeFile(p, data)) << p.constData();
    };
    write(path("replaced"), "1234");
    write(path("grown"), "1234");
    write(path("file-as-folder"), "1234");
    write(path("folder-as-file/x"), "x");
    write(path("folder-grown/x"), "x");
    write(path("folder-replaced/x"), "x");
    write(path("other-device"), "1234");
    write(path("rewritten"), "the bytes compared");
    write(path("within-size/x"), QByteArray(100, 'a'));
    write(path("thumbs/.keep-me-out"), "");
    ASSERT_EQ(::unlink(path("thumbs/.keep-me-out").constData()), 0);
    write(path("odd/empty"), "");
    write(path("odd/sub/empty"), "");
    ASSERT_EQ(::symlink("empty", path("odd/link").constData()), 0);
    ASSERT_EQ(::mkfifo(path("odd/fifo").constData(), 0600), 0);
    const std::vector<Case> cases = {
        {"a file replaced by another of the same size",
         path("replaced"),
         [&] {
             write(path("replaced.new"), "abcd");
             ASSERT_EQ(::rename(path("replaced.new").constData(), path("replaced").constData()), 0);
         },
         nullptr,
         {path("replaced")}},
        {"a file that grew",
         path("grown"),
         [&] { write(path("grown"), "12345"); },
         nullptr,
         {path("grown")}},
        {"a file asked for as a folder",
         path("file-as-folder"),
         nullptr,
         [](Identity& i) { i.isFolder = true; },
         {path("file-as-folder")}},
        {"a folder asked for as a file",
         path("folder-as-file"),
         nullptr,
         [](Identity& i) { i.isFolder = false; },
         {path("folder-as-file/x")}},
        {"a folder that gained a file",
         path("folder-grown"),
         [&] { write(path("folder-grown/y"), "y"); },
         nullptr,
         {path("folder-grown/x"), path("folder-grown/y")}},
        // The old one is kept aside, so the new one cannot reuse its inode.
        {"a folder replaced by an equal one",
         path("folder-replaced"),
         [&] {
             ASSERT_EQ(::rename(path("folder-replaced").constData(),
                                path("folder-replaced.old").constData()),
                       0);
             write(path("folder-replaced/x"), "x");
         },
         nullptr,
         {path("folder-replaced/x"), path("folder-replaced.old/x")}},
        {"another device's inode",
         path("other-device"),
         nullptr,
         [](Identity& i) { i.device ^= 1; },
         {path("other-device")}},
        // Other bytes of the same length, the modification time put back: only the change
        // time tells.
        {"a file rewritten in place, its size and time put back",
         path("rewritten"),
         [&] {
             struct stat before {};
             ASSERT_EQ(::lstat(path("rewritten").constData(), &before), 0);
             write(path("rewritten"), "THE BYTES COMPARED");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path("rewritten").constData(), times, 0), 0);
         },
         nullptr,
         {path("rewritten")}},
        {"a folder whose content differs within its scanned size",
         path("within-size"),
         [&] {
             ASSERT_EQ(::unlink(path("within-size/x").constData()), 0);
             write(path("within-size/y"), QByteArray(99, 'b'));
         },
         nullptr,
         {path("within-size/y")}},
        {"an empty folder that gained a large Thumbs.db",
         path("thumbs"),
         [&] { write(path("thumbs/Thumbs.db"), QByteArray(5 << 20, 't')); },
         nullptr,
         {path("thumbs/Thumbs.db")}},
        // Asked for as it is: the scan never compares such a folder whole.
        {"a folder of empty files, a link, a pipe and a subfolder",
         path("odd"),
         nullptr,
         nullptr,
         {path("odd/empty"), path("odd/sub/empty"), path("odd/link"), path("odd/fifo")}},
    };
    std::vector<Identity> identities;
    for (const Case& c : cases) {
        identities.push_back(identityOf(c.path));
        ASSERT_NE(identities.back().inode, 0u) << c.name;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].change)
            cases[i].change();
        if (cases[i].request)
            cases[i].request(identities[i]);
    }
    // Every request is refused: nothing at all below the folder changes, by content.
    QSet<QByteArray> before;
    collectSignatures(m_root, &before);
    DuplicatesRootRemover remover(toolPath());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_FALSE(remover.removeFileAtPath(c.path, identities[i])) << c.name;
        EXPECT_EQ(remover.lastToolError(), ESTALE) << c.name;
        for (const QByteArray& survivor : c.survivors)
            EXPECT_TRUE(exists(survivor)) << c.name << ": " << survivor.constData();
    }
    QSet<QByteArray> after;
    collectSignatures(m_root, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(contents(path("replaced")), "abcd");

    // A folder that lost entries since the scan is no longer the copy compared either.
    write(path("folder-shrunk/x"), "x");
    write(path("folder-shrunk/sub/y"), "y");
    const Identity shrunk = identityOf(path("folder-shrunk"));
    ASSERT_TRUE(TestSupport::removeTree(path("folder-shrunk/sub")));
    EXPECT_FALSE(remover.removeFileAtPath(path("folder-shrunk"), shrunk));
    EXPECT_EQ(remover.lastToolError(), ESTALE);
    EXPECT_EQ(contents(path("folder-shrunk/x")), "x");
    // Asked again as they are now, they go.
    EXPECT_TRUE(remover.removeFileAtPath(path("replaced"), identityOf(path("replaced"))));
    EXPECT_TRUE(remover.removeFileAtPath(path("folder-grown"), identityOf(path("folder-grown"))));
    EXPECT_FALSE(exists(path("replaced")));
    EXPECT_FALSE(exists(path("folder-grown")));
}

TEST_F(PrivilegedRemovalRulesTest, APathThroughALinkIsRefused) {
    ASSERT_TRUE(TestSupport::writeFile(path("real/folder/file"), "f"));
    ASSERT_EQ(::symlink(path("real").constData(), path("via").constData()), 0);
    ASSERT_EQ(::symlink(path("real/folder").constData(), path("folder-link").constData()), 0);
    const Identity folder = identityOf(path("real/folder"));
    const Identity file = identityOf(path("real/folder/file"));

    DuplicatesRootRemover remover(toolPath());
    // The identities are the real items': only the links are in the way, which the kernel
    // reports as ELOOP or, where a folder was asked for, ENOTDIR.
    const auto isLinkError = [](int error) { return error == ELOOP || error == ENOTDIR; };
    EXPECT_FALSE(remover.removeFileAtPath(path("via/folder"), folder));
    EXPECT_PRED1(isLinkError, remover.lastToolError());
    EXPECT_FALSE(remover.removeFileAtPath(path("via/folder/file"), file));
    EXPECT_PRED1(isLinkError, remover.lastToolError());
    EXPECT_FALSE(remover.removeFileAtPath(path("folder-link"), folder));
    EXPECT_NE(remover.lastToolError(), 0);
    EXPECT_TRUE(exists(path("real/folder/file")));
    EXPECT_TRUE(exists(path("folder-link")));
}

// Mounts are made in a child with a mount namespace of its own (and, for an ordinary user,
// a user namespace), which also starts the tool: nothing is mounted where the rest of the
// system could see it, and everything is gone with the child. The same namespace gives the
// tool a password database that names folders of the test as homes.
TEST_F(PrivilegedRemovalRulesTest, MountPointsAndHomeFoldersOfThePasswordDatabaseAreRefused) {
    for (const char* folder :
         {"mnt", "tree/inner", "source", "bind", "home-of-a", "holder/b", "plain"})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path(folder))));
    ASSERT_TRUE(TestSupport::writeFile(path("tree/kept"), "kept"));
    ASSERT_TRUE(TestSupport::writeFile(path("source/original"), "original"));
    ASSERT_TRUE(TestSupport::writeFile(path("home-of-a/file"), "a"));
    ASSERT_TRUE(TestSupport::writeFile(path("holder/b/file"), "b"));
    ASSERT_TRUE(TestSupport::writeFile(path("plain/file"), "plain"));
    QByteArray passwd = contents("/etc/passwd");
    passwd += "sorvanta-a:x:4201:4201::" + path("home-of-a") + ":/bin/false\n";
    passwd += "sorvanta-b:x:4202:4202::" + path("holder/b") + ":/bin/false\n";
    ASSERT_TRUE(TestSupport::writeFile(path("passwd"), passwd));

    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (::mount("tmpfs", path("mnt").constData(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount("tmpfs", path("tree/inner").constData(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount(path("source").constData(), path("bind").constData(), nullptr, MS_BIND,
                    nullptr) != 0 ||
            ::mount(path("passwd").constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
            skip("cannot mount");
        if (!TestSupport::writeFile(path("mnt/file"), "m") ||
            !TestSupport::writeFile(path("tree/inner/file"), "i"))
            skip("cannot write on the mounts");

        struct Case {
            const char* path;
            int error;
            const char* survivor;
            const char* bytes; // the survivor's
        };
        const Case cases[] = {
            {"mnt", EBUSY, "mnt/file", "m"},         {"bind", EBUSY, "source/original", "original"},
            {"tree", EBUSY, "tree/kept", "kept"},    {"home-of-a", EPERM, "home-of-a/file", "a"},
            {"holder", EPERM, "holder/b/file", "b"}, {"plain", 0, nullptr, nullptr},
            {"mnt/file", 0, nullptr, nullptr},
        };
        QByteArray out;
        DuplicatesRootRemover remover(toolPath());
        for (const Case& c : cases) {
            const bool removed = remover.removeFileAtPath(path(c.path), identityOf(path(c.path)));
            if (removed != (c.error == 0) || remover.lastToolError() != c.error)
                out += QByteArray(c.path) + ": error " +
                       QByteArray::number(remover.lastToolError()) + ", expected " +
                       QByteArray::number(c.error) + "\n";
            if (c.survivor ? contents(path(c.survivor)) != c.bytes : exists(path(c.path)))
                out += QByteArray(c.path) + (c.survivor ? ": removed\n" : ": still there\n");
        }
        return out;
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
    // Nothing of it is seen out here.
    EXPECT_TRUE(exists(path("bind")) && !exists(path("bind/original")));
    EXPECT_TRUE(exists(path("mnt")) && !exists(path("mnt/file")));
}

} // namespace

namespace {

// System folders are known to the tool by what they are, not by the path a request names:
// in a system of the test's own (a private mount namespace, tmpfs over the folders at stake,
// the tool started as the application starts it), /etc reached through a bind mount and
// through a second mount of the whole root, the EFI system partition at /efi and programs
// under /opt are refused, as are /srv, /mnt, /media and /tmp themselves and a disk mounted
// in /media; copies inside /srv, /mnt and /tmp still go. Every refused item keeps its bytes.
TEST_F(PrivilegedRemovalRulesTest, SystemFoldersAreKnownByIdentityWhateverPathReachesThem) {
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("system"))));
    const QByteArray toolFolder = QFile::encodeName(QFileInfo(toolPath()).canonicalPath());
    const PrivateMountsRun run = inPrivateMounts([&](const auto& skip) {
        if (!enterSystemOfItsOwn(path("system"), toolFolder))
            skip("cannot build a system of the test's own");
        const QByteArray boot = "a boot loader, and its fallback copy";
        const std::vector<std::pair<QByteArray, QByteArray>> files = {
            {"/etc/canary", "canary"},           {"/etc/ssh/ssh_host_key", "host key"},
            {"/efi/EFI/BOOT/BOOTX64.EFI", boot}, {"/efi/EFI/systemd/systemd-bootx64.efi", boot},
            {"/opt/app/lib/libx.so", "library"}, {"/opt/app2/lib/libx.so", "library"},
            {"/srv/data/copy", "a user's copy"}, {"/srv/data/kept", "a user's copy"},
            {"/tmp/work/copy", "temporary"},     {"/tmp/work/kept", "temporary"},
            {"/media/disk/file", "on a disk"},
        };
        if (::mkdir("/media/disk", 0755) != 0 ||
            ::mount("tmpfs", "/media/disk", "tmpfs", 0, "size=1m") != 0 ||
            ::mkdir("/srv/etcalias", 0755) != 0 ||
            ::mount("/etc", "/srv/etcalias", nullptr, MS_BIND, nullptr) != 0 ||
            !QDir().mkpath("/mnt/pool/@") ||
            ::mount("/", "/mnt/pool/@", nullptr, MS_BIND | MS_REC, nullptr) != 0)
            skip("cannot mount in the system of the test's own");
        for (const auto& [file, bytes] : files) {
            if (!TestSupport::writeFile(file, bytes))
                skip("cannot write in the system of the test's own");
        }
        struct Case {
            QByteArray path;
            int error;
        };
        const std::vector<Case> cases = {
            {"/srv/etcalias/canary", EPERM},
            {"/srv/etcalias/ssh", EPERM},
            {"/mnt/pool/@/etc/canary", EPERM},
            {"/mnt/pool/@/srv", EPERM},
            {"/efi/EFI/systemd/systemd-bootx64.efi", EPERM},
            {"/efi/EFI", EPERM},
            {"/opt/app2/lib/libx.so", EPERM},
            {"/opt/app2", EPERM},
            {"/srv", EPERM},
            {"/mnt", EPERM},
            {"/media", EPERM},
            {"/tmp", EPERM},
            {"/media/disk", EBUSY},
            {"/srv/data/copy", 0},
            {"/tmp/work/copy", 0},
            {"/media/disk/file", 0},
        };
        QByteArray out;
        DuplicatesRootRemover remover("/app/Tarvique");
        for (const Case& c : cases) {
            const bool removed = remover.removeFileAtPath(c.path, identityOf(c.path));
            if (removed != (c.error == 0) || remover.lastToolError() != c.error)
                out += c.path + ": error " + QByteArray::number(remover.lastToolError()) +
                       ", expected " + QByteArray::number(c.error) + "\n";
        }
        // What the tool removed, and nothing else, is gone; the rest keeps its bytes.
        for (const auto& [file, bytes] : files) {
            const bool removed =
                file == "/srv/data/copy" || file == "/tmp/work/copy" || file == "/media/disk/file";
            if (removed ? exists(file) : contents(file) != bytes)
                out += file + (removed ? ": still there\n" : ": lost its bytes\n");
        }
        return out;
    });
    if (!run.made)
        GTEST_SKIP() << "this test needs a private mount namespace: " << run.out.constData();
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    EXPECT_EQ(run.out, QByteArray()) << run.out.constData();
}

} // namespace

namespace {

// Another process's way of putting one item in another's place at any moment.
bool exchange(const QByteArray& a, const QByteArray& b) {
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}

// Asks the tool again and again for the item first at `a` while another thread swaps `a` and
// `b` (same size, same shape), pausing now and then so that some requests find the item
// where it was recorded. The item at `b` is never taken, whichever name it stands under, nor
// emptied; each answer is a removal of the recorded item or a refusal as changed. `make`
// puts a fresh item with the given bytes at a path.
void raceSwaps(const QByteArray& a, const QByteArray& b,
               const std::function<void(const QByteArray&, const QByteArray&)>& make,
               const QMap<QString, QByteArray>& groups, const QByteArray& root) {
    make(a, "the item asked for");
    make(b, "the item swapped in");
    const QByteArray asked = contentSignature(a);
    const QByteArray other = contentSignature(b);
    std::atomic<bool> stop{false};
    // Held by the swapper for each swap, and by the test while it looks at both names.
    std::mutex swapping;
    std::thread swapper([&] {
        for (unsigned n = 0; !stop; ++n) {
            {
                std::lock_guard lock(swapping);
                exchange(a, b);
            }
            // An odd number of swaps between pauses: the asked-for item stands under either
            // name during one.
            if (n % 7 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500 + n * 37 % 4000));
        }
    });
    DuplicatesRootRemover remover(toolPath());
    int removed = 0, refused = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        // The asked-for item's identity as it stands now, under whichever name.
        Identity identity;
        {
            std::lock_guard lock(swapping);
            identity = identityOf(contentSignature(a) != other ? a : b);
        }
        identity.path = a.toStdString();
        if (remover.removeFileAtPath(a, identity)) {
            ++removed;
            // The one asked for went: a new one takes its place.
            const QByteArray fresh = a + ".fresh";
            make(fresh, "the item asked for");
            ASSERT_EQ(
                ::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE),
                0);
        } else {
            ASSERT_EQ(remover.lastToolError(), ESTALE);
            ++refused;
        }
        // The swapped-in item is whole under one of the two names, and so is the asked-for
        // item (a fresh one after a removal): a refusal took nothing from it.
        std::lock_guard lock(swapping);
        ASSERT_TRUE(contentSignature(a) == other || contentSignature(b) == other)
            << "after " << removed << " removals and " << refused << " refusals";
        ASSERT_TRUE(contentSignature(a) == asked || contentSignature(b) == asked)
            << "after " << removed << " removals and " << refused << " refusals";
    }
    stop = true;
    swapper.join();
    EXPECT_GT(removed + refused, 10);
    std::printf("[          ] %d removals of the item asked for, %d refusals\n", removed, refused);
    EXPECT_EQ(groupsWithoutARealCopy(root, groups), QStringList());
}

TEST_F(PrivilegedRemovalRulesTest, AnItemSwappedInBeforeTheRemovalIsNeverTaken) {
    const auto file = [](const QByteArray& at, const QByteArray& bytes) {
        ASSERT_TRUE(TestSupport::writeFile(at, bytes.leftJustified(32, '.')));
    };
    const auto folder = [](const QByteArray& at, const QByteArray& bytes) {
        ASSERT_TRUE(TestSupport::writeFile(at + "/x", bytes.leftJustified(32, '.')));
        ASSERT_TRUE(TestSupport::writeFile(at + "/sub/y", bytes));
    };
    // The kept copies of both groups.
    file(path("keep/asked"), "the item asked for");
    file(path("keep/swapped"), "the item swapped in");
    folder(path("keep/asked-folder"), "the item asked for");
    folder(path("keep/swapped-folder"), "the item swapped in");
    const QMap<QString, QByteArray> groups = {
        {"file asked for", contentSignature(path("keep/asked"))},
        {"file swapped in", contentSignature(path("keep/swapped"))},
        {"folder asked for", contentSignature(path("keep/asked-folder"))},
        {"folder swapped in", contentSignature(path("keep/swapped-folder"))},
    };
    {
        SCOPED_TRACE("files");
        raceSwaps(path("race/a"), path("race/b"), file, groups, m_root);
    }
    {
        SCOPED_TRACE("folders");
        raceSwaps(path("race/fa"), path("race/fb"), folder, groups, m_root);
    }
}

// Whatever is written into a folder while the tool removes it stays, with the folder, under
// its own name, and the answer is "changed": the writer holds the folder open, so it writes
// on past the claim.
TEST_F(PrivilegedRemovalRulesTest, AFileWrittenIntoAFolderDuringItsRemovalStaysWithIt) {
    ASSERT_TRUE(TestSupport::writeFile(path("keep/copy/x"), "x"));
    int refused = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QByteArray copy = path("copy") + QByteArray::number(attempt);
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(TestSupport::writeFile(copy + "/sub/f" + QByteArray::number(i), "f"));
        ASSERT_TRUE(TestSupport::writeFile(copy + "/x", "x"));
        const Identity identity = identityOf(copy);
        const int sub = ::open((copy + "/sub").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(sub, 0);
        std::atomic<bool> answered{false};
        std::vector<QByteArray> written;
        std::thread writer([&] {
            const QByteArray block(1 << 20, 'w');
            for (int n = 0; !answered && n < 1000; ++n) {
                const QByteArray name = "late" + QByteArray::number(n);
                const int fd = ::openat(sub, name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0)
                    break; // the folder is gone: nothing more can be written into it
                const bool whole =
                    ::write(fd, block.constData(), size_t(block.size())) == block.size();
                ::close(fd);
                if (whole)
                    written.push_back(name);
            }
        });
        DuplicatesRootRemover remover(toolPath());
        const bool removed = remover.removeFileAtPath(copy, identity);
        answered = true;
        writer.join();
        ::close(sub);
        if (!removed) {
            EXPECT_EQ(remover.lastToolError(), ESTALE);
            ++refused;
        }
        // Every file written went nowhere but into the folder, which kept it.
        for (const QByteArray& name : written) {
            EXPECT_EQ(contents(copy + "/sub/" + name), QByteArray(1 << 20, 'w'))
                << name.constData() << (removed ? " (the tool said it removed the folder)" : "");
        }
        EXPECT_TRUE(written.empty() || !removed);
    }
    EXPECT_GT(refused, 0) << "the writer never got in first";
    EXPECT_EQ(contents(path("keep/copy/x")), "x");
}

} // namespace
