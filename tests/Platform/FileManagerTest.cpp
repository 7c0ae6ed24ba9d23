/*
 * Tests FileManager's attribute lookups, removal and moves to the Trash against real files in a
 * temporary folder beside the per-user data home, and VolumeInfo's volume prefixes and names. The
 * fixture points HOME at the parent of XDG_DATA_HOME once per suite and empties the user Trash
 * before each case, so any Trash record found afterwards was made by that case. Cases that need
 * root, mounts or the immutable flag skip when these can't be had. The VolumeTrash case runs its
 * body in a child via TestSupport::runTestWithMounts, and the child builds a fresh overlay volume
 * (StickVolume) for each scenario. Failures are judged by FileManager's own named codes or by a
 * negated errno.
 */
#include "Platform/FileManager.h"
#include "Platform/VolumeInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray bytes(const QString& s) {
    return QFile::encodeName(s);
}

// Answers empty bytes when the file can't be opened, so a missing file and an empty one compare
// the same.
QByteArray readAllOf(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `work` with the file-system rights of an ordinary user: as root on a thread of its
// own whose file-system user is "nobody" (the kernel then drops that thread's
// permission-override capabilities); otherwise as is.
void runWithoutRootRights(const std::function<void()>& work) {
    // Without root there are no override rights to drop, so work runs on the calling thread.
    if (::geteuid() != 0) {
        work();
        return;
    }
    // The file-system uid and gid set inside are per thread, so a thread of its own keeps the
    // change away from the rest of the process; joining before returning keeps the references
    // captured by [&] valid while work runs.
    std::thread thread([&] {
        ::setfsgid(65534);
        ::setfsuid(65534);
        work();
    });
    thread.join();
}

// A small tmpfs mounted in a temporary folder, where this process may mount one.
class ScratchMount {
public:
    // Mounts only as root and only when the temporary folder exists; on any failure m_mounted
    // stays false and the caller skips. size=4m caps the tmpfs.
    ScratchMount() {
        if (::geteuid() == 0 && m_dir.isValid() &&
            ::mount("sorvanta-test", bytes(m_dir.path()).constData(), "tmpfs", 0, "size=4m") == 0)
            m_mounted = true;
    }
    // MNT_DETACH detaches even if something still uses the mount; m_dir is destroyed after this
    // body, so the folder is removed once unmounted.
    ~ScratchMount() {
        if (m_mounted)
            ::umount2(bytes(m_dir.path()).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    // Declared before m_mounted and so built first, as the constructor needs its path.
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

class FileManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The home Trash serves files on the home folder's volume: point the home at the
        // temporary per-user folders so that temporary files go to their Trash.
        qputenv("HOME", bytes(QDir(qEnvironmentVariable("XDG_DATA_HOME")).absolutePath() + "/.."));
    }
    // canonicalPath resolves any link in the temporary folder's path; FileManager refuses paths
    // that pass through a link (see the case below), so an unresolved root would fail every case.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = bytes(QDir(m_dir.path()).canonicalPath());
        ASSERT_TRUE(TestSupport::emptyUserTrash());
    }
    QByteArray path(const char* relative) const { return m_root + "/" + relative; }
    QByteArray path(const QByteArray& relative) const { return m_root + "/" + relative; }

    // QTemporaryDir replaces the XXXXXX; placed beside XDG_DATA_HOME, under the HOME set above, so
    // items here are on the home volume that the home Trash serves.
    QTemporaryDir m_dir{QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/..").absolutePath() +
                        "/fm-XXXXXX"};
    QByteArray m_root;
    FileManager& m_fm = FileManager::defaultManager();
};

// FileManager looks at the item itself, as lstat does: a link reports Link, and a dangling link
// still exists.
TEST_F(FileManagerTest, AttributesComeFromTheItemItselfNeverFromALinkTarget) {
    ASSERT_TRUE(TestSupport::writeFile(path("file"), "12345"));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("folder"))));
    ASSERT_EQ(::symlink(path("file").constData(), path("link").constData()), 0);
    ASSERT_EQ(::symlink(path("missing").constData(), path("dangling").constData()), 0);

    const FileAttributes file = m_fm.attributesOfItemAtPath(path("file"));
    EXPECT_EQ(file.kind, FileKind::File);
    EXPECT_EQ(file.size, 5);
    struct stat st {};
    ASSERT_EQ(::lstat(path("file").constData(), &st), 0);
    // The size and time come from the item, not a target: e.g. tv_sec 2 and tv_nsec 5 give
    // 2000000005.
    EXPECT_EQ(file.modificationTimeNs,
              std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    EXPECT_EQ(m_fm.attributesOfItemAtPath(path("folder")).kind, FileKind::Folder);
    EXPECT_EQ(m_fm.attributesOfItemAtPath(path("link")).kind, FileKind::Link);
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("dangling")));
    EXPECT_FALSE(m_fm.fileExistsAtPath(path("missing")));
    EXPECT_FALSE(m_fm.fileExistsAtPath(""));
}

// The link tree/a/b/out leads to outside; removal must drop the link itself and not descend into
// its target.
TEST_F(FileManagerTest, RemovesAWholeFolderButNothingALinkInsidePointsAt) {
    ASSERT_TRUE(TestSupport::writeFile(path("outside/keep"), "keep"));
    ASSERT_TRUE(TestSupport::writeFile(path("tree/a/b/c.txt"), "c"));
    ASSERT_TRUE(TestSupport::writeFile(path("tree/a/d"), "d"));
    ASSERT_EQ(::symlink(path("outside").constData(), path("tree/a/b/out").constData()), 0);

    FileError error;
    EXPECT_TRUE(m_fm.removeItemAtPath(path("tree"), &error)) << error.description.toStdString();
    EXPECT_FALSE(m_fm.fileExistsAtPath(path("tree")));
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("outside/keep")));

    // A second removal finds nothing and answers the negated errno, -ENOENT.
    EXPECT_FALSE(m_fm.removeItemAtPath(path("tree"), &error));
    EXPECT_EQ(error.code, -ENOENT);
}

TEST_F(FileManagerTest, NothingIsReadListedRemovedOrTrashedThroughALinkOnTheWay) {
    ASSERT_TRUE(TestSupport::writeFile(path("real/inner/x"), "the only x"));
    ASSERT_TRUE(TestSupport::writeFile(path("plain"), "a file"));
    ASSERT_EQ(::symlink("real", path("link").constData()), 0);

    // A path with a link among its folders answers ELOOP and throughLink, and is not "gone":
    // something is there, only reached through a link.
    const FileAttributes through = m_fm.attributesOfItemAtPath(path("link/inner/x"));
    EXPECT_FALSE(through.exists());
    EXPECT_TRUE(through.throughLink);
    EXPECT_EQ(through.error, ELOOP);
    EXPECT_FALSE(through.isGone()) << "a path through a link is not a path to nothing";
    FileError error;
    EXPECT_FALSE(m_fm.removeItemAtPath(path("link/inner/x"), &error));
    EXPECT_EQ(error.code, -ELOOP);
    EXPECT_FALSE(m_fm.removeItemAtPath(path("link/inner"), &error));
    EXPECT_FALSE(m_fm.trashItemAtPath(path("link/inner/x"), &error));
    EXPECT_EQ(error.code, -ELOOP);
    QList<QByteArray> names;
    // Listing is refused both at the link itself and through it.
    EXPECT_FALSE(m_fm.contentsOfDirectoryAtPath(path("link"), &names, &error));
    EXPECT_FALSE(m_fm.contentsOfDirectoryAtPath(path("link/inner"), &names, &error));
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("real/inner/x")));
    EXPECT_FALSE(
        QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info/x.trashinfo"));

    // A file on the way, or nothing: the path leads nowhere.
    for (const char* gone : {"plain/x", "missing/x", "real/missing"}) {
        // plain/x has a file on the way and missing/x a missing folder; both are gone and neither
        // went through a link.
        const FileAttributes attributes = m_fm.attributesOfItemAtPath(path(gone));
        EXPECT_TRUE(attributes.isGone()) << gone;
        EXPECT_FALSE(attributes.throughLink) << gone;
    }
    // The attributes name the very item: its inode and change time.
    const FileAttributes x = m_fm.attributesOfItemAtPath(path("real/inner/x"));
    struct stat st {};
    ASSERT_EQ(::lstat(path("real/inner/x").constData(), &st), 0);
    EXPECT_EQ(x.inode, std::uint64_t(st.st_ino));
    EXPECT_EQ(x.changeTimeNs, std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
}

// A move that fails after its record is written must take the record back out of Trash/info.
TEST_F(FileManagerTest, AMoveToTheTrashThatFailsLeavesNoRecord) {
    ASSERT_TRUE(TestSupport::writeFile(path("fixed/file.txt"), "stays"));
    // An immutable folder refuses the rename even to root, once the record is written.
    const int fd = ::open(path("fixed").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // flags is set in place, so the clearing below starts from the value actually set; SETFLAGS is
    // tried only if GETFLAGS worked.
    const bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                       ::ioctl(fd, FS_IOC_SETFLAGS, &(flags |= FS_IMMUTABLE_FL)) == 0;
    FileError error;
    const bool trashed = fixed && m_fm.trashItemAtPath(path("fixed/file.txt"), &error);
    // The flag is cleared before any skip or expectation, since an immutable folder would block
    // removal of the temporary folder.
    if (fixed) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
    if (!fixed)
        GTEST_SKIP() << "the immutable attribute cannot be set here";
    EXPECT_FALSE(trashed);
    // Root's own override rights don't pass the immutable flag, so the write code is expected even
    // for root.
    EXPECT_EQ(error.code, FileManager::NoWritePermissionError);
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("fixed/file.txt")));
    const QDir info(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info");
    EXPECT_EQ(info.entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A bind mount of the home volume is on the same device but is not the home Trash's mount, so
// trashing there is refused.
TEST_F(FileManagerTest, ABindMountOfTheHomeVolumeHasNoTrashAndKeepsNoRecord) {
    ASSERT_TRUE(TestSupport::writeFile(path("source/file.txt"), "seen twice"));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("view"))));
    if (::geteuid() != 0 || ::mount(path("source").constData(), path("view").constData(), nullptr,
                                    MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount can be made here";
    FileError error;
    // The result is kept and the view unmounted before any expectation, so a failing check can't
    // leave the bind mount behind.
    const bool trashed = m_fm.trashItemAtPath(path("view/file.txt"), &error);
    ::umount2(path("view").constData(), MNT_DETACH);
    EXPECT_FALSE(trashed);
    EXPECT_EQ(error.code, FileManager::VolumeHasNoTrashError);
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("source/file.txt")));
    const QDir info(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info");
    EXPECT_EQ(info.entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(FileManagerTest, AnotherVolumeKeepsItsTrashAtItsTop) {
    // A volume of its own that lives on disk (an overlay over temporary folders).
    for (const char* folder : {"lower", "upper", "work", "volume"})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path(folder))));
    // The overlay is on disk-backed folders, unlike the tmpfs that the case below shows has no
    // Trash.
    const QByteArray options =
        "lowerdir=" + path("lower") + ",upperdir=" + path("upper") + ",workdir=" + path("work");
    if (::geteuid() != 0 ||
        ::mount("overlay", path("volume").constData(), "overlay", 0, options.constData()) != 0)
        GTEST_SKIP() << "no overlay volume can be mounted here";
    // The uid names both the user's own .Trash-$uid and the user's folder inside a shared .Trash.
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    FileError error;
    // No shared Trash: the user's own at the top of the volume, the path kept relative to it.
    const bool first = TestSupport::writeFile(path("volume/dir/file.txt"), "on another volume") &&
                       m_fm.trashItemAtPath(path("volume/dir/file.txt"), &error);
    // On another volume the record's Path is relative to the volume's top: dir/file.txt, not the
    // absolute path.
    const QByteArray firstRecord =
        readAllOf(path("volume/.Trash-" + uid + "/info/file.txt.trashinfo"));
    const bool firstThere =
        QFile::exists(QFile::decodeName(path("volume/.Trash-" + uid + "/files/file.txt")));
    // A shared, sticky .Trash at the top: the user's folder inside it.
    const bool shared = ::mkdir(path("volume/.Trash").constData(), 0777) == 0 &&
                        ::chmod(path("volume/.Trash").constData(), 01777) == 0;
    // chmod after mkdir because mkdir's mode is masked by the umask; 01777 is world-writable and
    // sticky, as a shared .Trash must be.
    const bool second = shared && TestSupport::writeFile(path("volume/other.txt"), "x") &&
                        m_fm.trashItemAtPath(path("volume/other.txt"), &error);
    const bool secondThere =
        QFile::exists(QFile::decodeName(path("volume/.Trash/" + uid + "/files/other.txt")));
    ::umount2(path("volume").constData(), MNT_DETACH);

    // All expectations come after the unmount, so none can leave the overlay mounted.
    EXPECT_TRUE(first) << error.description.toStdString();
    EXPECT_TRUE(firstThere);
    EXPECT_TRUE(firstRecord.startsWith("[Trash Info]\nPath=dir/file.txt\nDeletionDate="))
        << firstRecord.constData();
    EXPECT_TRUE(second) << error.description.toStdString();
    EXPECT_TRUE(secondThere);
}

TEST_F(FileManagerTest, PermissionFailuresMapToWriteAndReadCodes) {
    ASSERT_TRUE(TestSupport::writeFile(path("locked/file"), "x"));
    ASSERT_TRUE(TestSupport::writeFile(path("unreadable/inner"), "y"));
    // locked has no write bit for anyone, so unlinking its file fails for an ordinary user.
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(path("locked")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther));
    // 0300 gives the owner write and search but no read, so the folder can't be listed.
    ASSERT_EQ(::chmod(path("unreadable").constData(), 0300), 0);
    // Let an ordinary user reach the folders (the temporary home is private).
    ASSERT_EQ(::chmod(m_root.constData(), 0755), 0);
    // 0711 on the parent lets another user pass through to m_root without listing it.
    ASSERT_EQ(::chmod(bytes(QFileInfo(QFile::decodeName(m_root)).path()).constData(), 0711), 0);

    FileError removeError, listError, treeError;
    bool removed = true, listed = true, treeRemoved = true;
    QList<QByteArray> names;
    runWithoutRootRights([&] {
        removed = m_fm.removeItemAtPath(path("locked/file"), &removeError);
        listed = m_fm.contentsOfDirectoryAtPath(path("unreadable"), &names, &listError);
        treeRemoved = m_fm.removeItemAtPath(path("unreadable"), &treeError);
    });
    ::chmod(path("locked").constData(), 0700);
    ::chmod(path("unreadable").constData(), 0700);

    // The modes are back to 0700 by here, so the temporary folder can be removed whatever these
    // checks find.
    EXPECT_FALSE(removed);
    EXPECT_EQ(removeError.code, FileManager::NoWritePermissionError);
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("locked/file")));
    EXPECT_FALSE(listed);
    EXPECT_EQ(listError.code, FileManager::NoReadPermissionError);
    EXPECT_FALSE(treeRemoved);
    // A tree that can't be listed can't be removed, and the reason given is the read code.
    EXPECT_EQ(treeError.code, FileManager::NoReadPermissionError);
    EXPECT_TRUE(m_fm.fileExistsAtPath(path("unreadable/inner")));

    // A read-only disk is no question of permission (no administrator can write there).
    EXPECT_EQ(FileManager::errorCodeForErrno(EROFS, true), -EROFS);
    // With the second argument false, EPERM maps to the read code; EBUSY is no permission question
    // and stays a negated errno.
    EXPECT_EQ(FileManager::errorCodeForErrno(EPERM, false), FileManager::NoReadPermissionError);
    EXPECT_EQ(FileManager::errorCodeForErrno(EBUSY, true), -EBUSY);
}

// Both a file and a whole folder go to the home Trash, each with a .trashinfo record named after
// it.
TEST_F(FileManagerTest, TrashMovesItemsToTheUserTrashWithTrashInfoRecords) {
    ASSERT_TRUE(TestSupport::writeFile(path("photo copy.jpg"), "jpeg"));
    ASSERT_TRUE(TestSupport::writeFile(path("album/one"), "1"));

    for (const char* name : {"photo copy.jpg", "album"}) {
        FileError error;
        ASSERT_TRUE(m_fm.trashItemAtPath(path(name), &error)) << error.description.toStdString();
        EXPECT_FALSE(m_fm.fileExistsAtPath(path(name)));
    }

    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    EXPECT_TRUE(QFile::exists(trash + "/files/album/one"));
    QFile info(trash + "/info/photo copy.jpg.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = info.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    // toPercentEncoding("/") keeps slashes and encodes the space, so the absolute path root/photo
    // copy.jpg is written as root/photo%20copy.jpg.
    EXPECT_EQ(lines[1], "Path=" + m_root.toPercentEncoding("/") + "/photo%20copy.jpg");
    // Only the start of the date is checked, as its value depends on the clock.
    EXPECT_TRUE(lines[2].startsWith("DeletionDate=2")) << lines[2].constData();
    EXPECT_TRUE(QFile::exists(trash + "/info/album.trashinfo"));
}

// A tmpfs volume has no Trash: the move is refused with its own code and the file stays.
TEST_F(FileManagerTest, AVolumeWithoutTrashAnswersItsOwnCodeAndNamesItsMountPoint) {
    ScratchMount mount;
    if (!mount.isMounted())
        GTEST_SKIP() << "no temporary file system can be mounted here";
    const QByteArray mountPoint = bytes(mount.path());
    ASSERT_TRUE(TestSupport::writeFile(mountPoint + "/dir/file", "x"));

    FileError error;
    EXPECT_FALSE(m_fm.trashItemAtPath(mountPoint + "/dir/file", &error));
    EXPECT_EQ(error.code, FileManager::VolumeHasNoTrashError);
    EXPECT_TRUE(m_fm.fileExistsAtPath(mountPoint + "/dir/file"));

    EXPECT_TRUE(VolumeInfo::isVolumeAtPath(mountPoint));
    // The prefix is the mount point with a trailing slash; the name is its last path component.
    EXPECT_EQ(VolumeInfo::volumePathPrefixOfPath(mountPoint + "/dir/file"), mountPoint + "/");
    EXPECT_EQ(VolumeInfo::localizedNameOfVolumeForPath(mountPoint + "/dir/file"),
              QFile::decodeName(mountPoint).section('/', -1));
}

// "/" and a relative path have no prefix, and a path on no known volume is named "Unknown disk".
TEST(VolumeInfo, PrefixesNamesAndTheUnknownDisk) {
    EXPECT_TRUE(VolumeInfo::isVolumeAtPath("/proc"));
    EXPECT_EQ(VolumeInfo::volumePathPrefixOfPath("/proc/self/status"), "/proc/");
    EXPECT_EQ(VolumeInfo::volumePathPrefixOfPath("/"), "");
    EXPECT_EQ(VolumeInfo::volumePathPrefixOfPath("relative/path"), "");
    EXPECT_EQ(VolumeInfo::localizedNameOfVolumeForPath("/no/such/volume/here"),
              QStringLiteral("Unknown disk"));
}

} // namespace

namespace {

// A volume of its own that keeps its files on disk as a USB stick does (an overlay: a
// volume in memory offers no Trash), whose writable layer is a small tmpfs so that it can
// be filled. For a child in a private mount namespace only.
class StickVolume {
public:
    // The overlay's writable layer lives on a 2 MB tmpfs at base so that fill() can exhaust it; if
    // that tmpfs can't be mounted, m_mounted stays false.
    explicit StickVolume(const QByteArray& base) : m_base(base) {
        if (::mount("sorvanta-stick", base.constData(), "tmpfs", 0, "size=2m") != 0)
            return;
        for (const char* folder : {"lower", "upper", "work", "volume"})
            ::mkdir((base + "/" + folder).constData(), 0755);
        const QByteArray options =
            "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
        m_mounted = ::mount("overlay", path().constData(), "overlay", 0, options.constData()) == 0;
    }
    // The overlay is unmounted before the tmpfs that holds its layers.
    ~StickVolume() {
        ::umount2(path().constData(), MNT_DETACH);
        ::umount2(m_base.constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    QByteArray path() const { return m_base + "/volume"; }
    QByteArray path(const QByteArray& relative) const { return path() + "/" + relative; }
    bool remountReadOnly() const {
        return ::mount(nullptr, path().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Writes until the volume has no room left.
    bool fill() const {
        // A file that can't even be created for lack of space counts as full already.
        const QByteArray filler = path("filler");
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == ENOSPC;
        const QByteArray block(64 * 1024, 'f');
        // Writes 64 KiB blocks until a write stops making progress; only ENOSPC then counts as
        // full.
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QByteArray m_base;
    bool m_mounted = false;
};

// The child runs with mounts of its own; a child that exits 0 with a skipped line in its output
// could not mount its volume.
TEST(VolumeTrash, FollowsTheFreedesktopTrashRulesOnAVolumeOfItsOwn) {
    const TestSupport::ChildTest child =
        TestSupport::runTestWithMounts("VolumeTrashChild.DISABLED_Run", {}, {});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    if (child.exitCode == 0 && child.output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "the child could not mount the volume it needs";
    EXPECT_EQ(child.exitCode, 0) << child.output.constData();
}

// In a private mount namespace (VolumeTrash above).
TEST(VolumeTrashChild, DISABLED_Run) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray own = ".Trash-" + uid;
    FileManager& fm = FileManager::defaultManager();
    // Lists every entry, hidden ones included, without . and .., to see whether anything was made.
    const auto entries = [](const QByteArray& folder) {
        return QDir(QFile::decodeName(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };

    // A .Trash-$uid of the user's is used when no one else may write in it; one others may
    // write in is no Trash of the user's alone (on a file system with Unix modes: FAT, exFAT
    // and NTFS, whose modes come from the mount options, are judged by owner alone).
    for (const mode_t mode : {mode_t(0755), mode_t(0700), mode_t(0777), mode_t(0757)}) {
        SCOPED_TRACE(mode);
        // Used only without the write bit for others: 0755 and 0700 yes, 0777 and 0757 no.
        const bool used = (mode & 0002) == 0;
        // A fresh volume per mode; it is unmounted when the loop body ends.
        StickVolume stick(QFile::encodeName(base.path()));
        if (!stick.isMounted())
            GTEST_SKIP() << "no overlay volume can be mounted here";
        ASSERT_EQ(::mkdir(stick.path(own).constData(), mode), 0);
        // mkdir's mode is masked by the umask (0777 with umask 022 gives 0755), so chmod sets it
        // exactly.
        ASSERT_EQ(::chmod(stick.path(own).constData(), mode), 0);
        ASSERT_TRUE(TestSupport::writeFile(stick.path("photos/a copy.jpg"), "jpeg bytes"));
        FileError error;
        EXPECT_EQ(fm.trashItemAtPath(stick.path("photos/a copy.jpg"), &error), used)
            << error.description.toStdString();
        EXPECT_EQ(fm.fileExistsAtPath(stick.path("photos/a copy.jpg")), !used);
        if (used) {
            EXPECT_EQ(readAllOf(stick.path(own + "/files/a copy.jpg")), "jpeg bytes");
            const QByteArray record = readAllOf(stick.path(own + "/info/a copy.jpg.trashinfo"));
            // On the volume the Path is relative to its top, with the space encoded.
            EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=photos/a%20copy.jpg\nDeletionDate=2"))
                << record.constData();
        } else {
            EXPECT_EQ(error.code, FileManager::VolumeHasNoTrashError);
            EXPECT_EQ(entries(stick.path(own)), QStringList()) << "nothing made in it";
        }
        struct stat st {};
        ASSERT_EQ(::stat(stick.path(own).constData(), &st), 0);
        // The Trash folder's mode is checked unchanged whether or not it was used.
        EXPECT_EQ(st.st_mode & 07777, mode) << "the user's folder is left as it was";
    }

    // A link in its place, or a folder of another user: refused as no Trash, nothing moved,
    // nothing written into it.
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "another user's folder");
        StickVolume stick(QFile::encodeName(base.path()));
        ASSERT_TRUE(stick.isMounted());
        ASSERT_EQ(::mkdir(stick.path("elsewhere").constData(), 0777), 0);
        if (link) {
            // A relative link, so it leads to elsewhere on the same volume.
            ASSERT_EQ(::symlink("elsewhere", stick.path(own).constData()), 0);
        } else {
            ASSERT_EQ(::mkdir(stick.path(own).constData(), 0777), 0);
            // Owned by a uid other than the caller's.
            ASSERT_EQ(::chown(stick.path(own).constData(), ::getuid() + 4321, 0), 0);
        }
        ASSERT_TRUE(TestSupport::writeFile(stick.path("photos/b.jpg"), "b"));
        FileError error;
        EXPECT_FALSE(fm.trashItemAtPath(stick.path("photos/b.jpg"), &error));
        EXPECT_EQ(error.code, FileManager::VolumeHasNoTrashError);
        EXPECT_EQ(readAllOf(stick.path("photos/b.jpg")), "b");
        // Nothing was written through the link or into the other user's folder.
        EXPECT_EQ(entries(stick.path("elsewhere")), QStringList());
        if (!link) {
            EXPECT_EQ(entries(stick.path(own)), QStringList());
        }
    }

    // A full disk: its own reason, not "no Trash", and no Trash folder left made for nothing.
    {
        StickVolume stick(QFile::encodeName(base.path()));
        ASSERT_TRUE(stick.isMounted());
        ASSERT_TRUE(TestSupport::writeFile(stick.path("photos/c.jpg"), "c"));
        // The file is written before the disk is filled, so only the move can run out of room.
        ASSERT_TRUE(stick.fill());
        FileError error;
        EXPECT_FALSE(fm.trashItemAtPath(stick.path("photos/c.jpg"), &error));
        // Either out-of-room errno is accepted.
        EXPECT_TRUE(error.code == -ENOSPC || error.code == -EDQUOT) << error.code;
        EXPECT_EQ(readAllOf(stick.path("photos/c.jpg")), "c");
        // Only the filler and photos remain: no .Trash-$uid was left behind.
        EXPECT_EQ(entries(stick.path()), (QStringList{"filler", "photos"}));
    }

    // A read-only disk: -EROFS whether to the Trash or deleted, never the permission code
    // (which would ask for an administrator), and no Trash looked for.
    {
        StickVolume stick(QFile::encodeName(base.path()));
        ASSERT_TRUE(stick.isMounted());
        ASSERT_TRUE(TestSupport::writeFile(stick.path("photos/d.jpg"), "d"));
        // Remounted read-only after the file is written, so it exists but nothing can change.
        ASSERT_TRUE(stick.remountReadOnly());
        FileError trashError, removeError;
        EXPECT_FALSE(fm.trashItemAtPath(stick.path("photos/d.jpg"), &trashError));
        EXPECT_EQ(trashError.code, -EROFS);
        EXPECT_FALSE(fm.removeItemAtPath(stick.path("photos/d.jpg"), &removeError));
        EXPECT_EQ(removeError.code, -EROFS);
        EXPECT_EQ(readAllOf(stick.path("photos/d.jpg")), "d");
        // Neither attempt made a Trash folder: only photos is at the top.
        EXPECT_EQ(entries(stick.path()), QStringList{"photos"});
    }
}

} // namespace
