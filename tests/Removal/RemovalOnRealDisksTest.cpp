// Removal on real file systems as a user plugs them in: a read-only disk, a full one and one
// unmounted during the run. Each case runs in a child process in a mount namespace of its
// own (where the tests may mount), on real files scanned into a result. What the run says
// of each copy is checked against the disk: nothing is claimed removed that is still in its
// place, each copy's reason is the true one, the privileged tool is never started for a
// read-only or full disk, and every group keeps a real copy, found by content.
#include "RemoverFixture.h"

#include "Platform/AuthorizationManager.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Removal/NotRemovedReason.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using Items = std::vector<std::shared_ptr<DuplicateItem>>;

void runInChild(const char* test) {
    const TestSupport::ChildTest child = TestSupport::runTestWithMounts(test, {}, {});
    if (!child.ran)
        GTEST_SKIP() << child.whyNot.toStdString();
    if (child.exitCode == 0 && child.output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "the child could not mount what it needs";
    EXPECT_EQ(child.exitCode, 0) << child.output.constData();
}

TEST(RemovalOnRealDisks, AReadOnlyDiskIsSaidAsSuchAndNeverOfferedToThePrivilegedTool) {
    runInChild("RealDiskChild.DISABLED_ReadOnly");
}

TEST(RemovalOnRealDisks, AFullDiskIsSaidAsSuchAndLeavesNoTrashBehind) {
    runInChild("RealDiskChild.DISABLED_Full");
}

TEST(RemovalOnRealDisks, ADiskUnmountedDuringTheRunIsNotReportedCleaned) {
    runInChild("RealDiskChild.DISABLED_Unmounted");
}

// The cases, each in its own child (above).
class RealDiskChild : public RemoverFixture {
protected:
    void SetUp() override {
        RemoverFixture::SetUp();
        AuthorizationManager::GetInstance().setLauncher({});
    }
    void TearDown() override {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }
    bool mountTmpfs(const QByteArray& relative, const char* options) {
        const QByteArray target = path(relative);
        if (::mkdir(target.constData(), 0755) != 0 ||
            ::mount("sorvanta-disk", target.constData(), "tmpfs", 0, options) != 0)
            return false;
        m_mounts.push_back(target);
        return true;
    }
    // A disk that keeps its files as a stick does (an overlay: a volume in memory offers no
    // Trash) with a small writable layer that can be filled.
    bool mountStick(const QByteArray& relative) {
        if (!mountTmpfs(relative + "-layers", "size=2m"))
            return false;
        const QByteArray layers = path(relative + "-layers");
        for (const char* folder : {"/lower", "/upper", "/work"})
            ::mkdir((layers + folder).constData(), 0755);
        const QByteArray target = path(relative);
        const QByteArray options = "lowerdir=" + layers + "/lower,upperdir=" + layers +
                                   "/upper,workdir=" + layers + "/work";
        if (::mkdir(target.constData(), 0755) != 0 ||
            ::mount("overlay", target.constData(), "overlay", 0, options.constData()) != 0)
            return false;
        m_mounts.push_back(target);
        return true;
    }
    // Groups of two: a copy kept on the home disk and one on `disk`, of distinct contents;
    // answers the copies on `disk`, selected.
    Items copiesOn(const QByteArray& disk, int count) {
        QList<QList<QByteArray>> pairs;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "copy" + QByteArray::number(i) + ".dat";
            write("keep/" + name, QByteArray(100 + i, char('a' + i)));
            write(disk + "/photos/" + name, QByteArray(100 + i, char('a' + i)));
            pairs.append({"keep/" + name, disk + "/photos/" + name});
        }
        scan();
        Items selected;
        for (const auto& pair : pairs) {
            const Items made = group(pair);
            if (made.size() != 2)
                return {};
            select(made[1]);
            selected.push_back(made[1]);
        }
        return selected;
    }
    static std::vector<NotRemovedReason> reasons(const DuplicatesRemover& remover) {
        std::vector<NotRemovedReason> found;
        for (const NotRemovedInfo& info :
             remover.getNotRemovedInfo().value_or(std::vector<NotRemovedInfo>()))
            found.push_back(notRemovedReasonOf(info.error));
        return found;
    }

    std::vector<QByteArray> m_mounts;
};

TEST_F(RealDiskChild, DISABLED_ReadOnly) {
    if (!mountTmpfs("stick", "size=1m"))
        GTEST_SKIP() << "no file system can be mounted here";
    const Items copies = copiesOn("stick", 3);
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_EQ(::mount(nullptr, path("stick").constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    for (const bool toTrash : {true, false}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "permanently");
        CountingTool tool;
        DuplicatesRootRemover rootRemover(tool.path());
        auto remover = DuplicatesRemover::create(FileManager::defaultManager(), &rootRemover);
        auto listener = std::make_shared<RecordingListener>();
        run(remover, copies, listener, toTrash, false);
        EXPECT_EQ(listener->removedCount(), 0u);
        EXPECT_TRUE(listener->gone.empty());
        EXPECT_EQ(remover->getTotalRemovedSize(), 0u);
        EXPECT_EQ(reasons(*remover), std::vector<NotRemovedReason>(3, NotRemovedReason::ReadOnly));
        // No question about deleting permanently, no administrator password.
        EXPECT_TRUE(remover->getItemsThatNeedToRetryRemovePermanently()->empty());
        EXPECT_EQ(tool.starts(), 0);
        for (const auto& copy : copies)
            EXPECT_TRUE(exists(copy->getFileItemPath().mid(m_root.size() + 1)));
    }
}

TEST_F(RealDiskChild, DISABLED_Full) {
    if (!mountStick("stick"))
        GTEST_SKIP() << "no overlay volume can be mounted here";
    const Items copies = copiesOn("stick", 3);
    ASSERT_EQ(copies.size(), 3u);
    // Fill the stick to the last byte.
    {
        const QByteArray filler = path("stick/filler");
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(64 * 1024, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    CountingTool tool;
    DuplicatesRootRemover rootRemover(tool.path());
    auto remover = DuplicatesRemover::create(FileManager::defaultManager(), &rootRemover);
    auto listener = std::make_shared<RecordingListener>();
    run(remover, copies, listener, true, false);
    EXPECT_EQ(listener->removedCount(), 0u);
    EXPECT_EQ(remover->getTotalRemovedSize(), 0u);
    EXPECT_EQ(reasons(*remover), std::vector<NotRemovedReason>(3, NotRemovedReason::DiskFull));
    EXPECT_TRUE(remover->getItemsThatNeedToRetryRemovePermanently()->empty())
        << "a full disk is no disk without a Trash";
    EXPECT_EQ(tool.starts(), 0);
    EXPECT_FALSE(exists("stick/.Trash-" + QByteArray::number(qulonglong(::getuid()))))
        << "no Trash is left made for nothing";

    // Deleting takes no room: the copies go, and only they are counted.
    auto second = DuplicatesRemover::create(FileManager::defaultManager(), &rootRemover);
    auto secondListener = std::make_shared<RecordingListener>();
    run(second, copies, secondListener, false, false);
    EXPECT_EQ(secondListener->removedCount(), 3u);
    EXPECT_EQ(second->getTotalRemovedSize(), 100u + 101u + 102u);
    EXPECT_TRUE(second->getNotRemovedInfo()->empty());
    EXPECT_EQ(tool.starts(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(exists("stick/photos/copy" + QByteArray::number(i) + ".dat"));
}

TEST_F(RealDiskChild, DISABLED_Unmounted) {
    if (!mountTmpfs("stick", "size=1m"))
        GTEST_SKIP() << "no file system can be mounted here";
    const Items copies = copiesOn("stick", 6);
    ASSERT_EQ(copies.size(), 6u);
    // The stick as it stays after it is taken away, for the check at the end.
    const int stickFd = ::open(path("stick").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(stickFd, 0);
    RecordingFileManager files;
    std::atomic<bool> unmounted{false};
    std::atomic<int> asked{0};
    const QByteArray stick = path("stick");
    // Taken away right after the first copy went: as the second one is looked at.
    files.afterAttempt = [&](const QByteArray&) {
        if (++asked == 2 && !unmounted.exchange(true))
            ::umount2(stick.constData(), MNT_DETACH);
    };
    CountingTool tool;
    DuplicatesRootRemover rootRemover(tool.path());
    auto remover = DuplicatesRemover::create(files, &rootRemover);
    auto listener = std::make_shared<RecordingListener>();
    run(remover, copies, listener, false, false);
    ASSERT_TRUE(unmounted);

    // Claimed removed: exactly the copies no longer on the stick.
    std::vector<QByteArray> stillThere, claimed;
    std::uint64_t claimedSize = 0;
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "copy" + QByteArray::number(i) + ".dat";
        struct stat st {};
        if (::fstatat(stickFd, ("photos/" + name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            stillThere.push_back(path("stick/photos/" + name));
    }
    for (const auto& batch : listener->batches)
        for (const QByteArray& removed : batch) {
            claimed.push_back(removed);
            claimedSize += 100 + QByteArray(removed).replace(".dat", "").right(1).toUInt();
        }
    ::close(stickFd);
    EXPECT_EQ(claimed.size(), 1u) << "only the copy removed before the stick went";
    for (const QByteArray& removed : claimed)
        EXPECT_EQ(std::count(stillThere.begin(), stillThere.end(), removed), 0)
            << removed.constData();
    EXPECT_EQ(stillThere.size(), 5u);
    EXPECT_EQ(remover->getTotalRemovedSize(), claimedSize);
    // The others are not gone: their disk is not there, and the report says so.
    EXPECT_TRUE(listener->gone.empty());
    EXPECT_EQ(reasons(*remover), std::vector<NotRemovedReason>(5, NotRemovedReason::NotReachable));
    EXPECT_EQ(tool.starts(), 0);
}

} // namespace
