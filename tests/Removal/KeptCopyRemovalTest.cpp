// Permanent removal over a real scan, by the application itself and through the privileged
// tool: the copy is checked whole right before its claim, and once claimed it goes only while
// a copy of its group that stays still holds the bytes, as the scan recorded it. A mirror of
// the copy (an overlay's merged view of its lower folder, a FUSE mirror) is no such copy.
#include "ClaimedRemovalFixture.h"
#include "StallingDisk.h"

#include "Removal/NotRemovedReason.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ClaimedRemovalSupport;
using KeptCopyTest = ClaimedRemovalFixture;

// Writes `bytes` over the start of the file in place and puts its access and modification
// times back, as `cp -p` or `rsync -t` leave a rewritten file: only its change time moves.
bool rewriteKeepingTimes(const QByteArray& path, const QByteArray& bytes) {
    struct stat before {};
    if (::lstat(path.constData(), &before) != 0)
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    const bool restored = ::futimens(fd, times) == 0;
    ::close(fd);
    return written && restored;
}

TEST_P(KeptCopyTest, ARewriteWithItsTimesPutBackBetweenTheCheckAndTheClaimSurvives) {
    write("r/keep.bin", QByteArray(4096, 'a'));
    write("r/rm.bin", QByteArray(4096, 'a'));
    write("c/keep.bin", "control");
    write("c/rm.bin", "control");
    realScan();
    const Items items = choose({"r/rm.bin", "c/rm.bin"});
    ASSERT_EQ(items.size(), 2u);
    // After the copy's check, before its claim: the same size, the same times.
    bool rewritten = false;
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        if (attempted == path("r/rm.bin"))
            rewritten = rewriteKeepingTimes(attempted, QByteArray(4096, 'b'));
    };
    const auto remover = removePermanently(items);

    ASSERT_TRUE(rewritten);
    EXPECT_EQ(readAll(path("r/rm.bin")), QByteArray(4096, 'b'));
    const NotRemovedInfo* info = infoOf(*remover, path("r/rm.bin"));
    ASSERT_TRUE(info);
    EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::ChangedAfterScan);
    EXPECT_FALSE(exists("c/rm.bin")) << "the control goes";
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u);
    EXPECT_TRUE(claimNamesIn(path("r")).isEmpty());
}

// The one copy that stays changes after every check before the claim: rewritten in place with
// its times put back, replaced by the same bytes under another inode, a twin folder that
// gained or lost a file. The chosen copy stays whole, and the report says the other copy
// changed; only a kept copy that is gone says that no other copy is left.
TEST_P(KeptCopyTest, AKeptCopyChangedAtTheClaimKeepsTheChosenCopyAndIsSaidChanged) {
    struct Case {
        QByteArray folder;
        bool isFolder;
        std::function<bool(const QByteArray& kept)> change;
        NotRemovedReason said;
    };
    const auto replaced = [](const QByteArray& kept) {
        const QByteArray fresh = kept + ".new";
        QFile file(QFile::decodeName(kept));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return !bytes.isEmpty() && TestSupport::writeFile(fresh, bytes) &&
               ::rename(fresh.constData(), kept.constData()) == 0;
    };
    const Case cases[] = {
        {"rewritten", false,
         [](const QByteArray& kept) { return rewriteKeepingTimes(kept, QByteArray(100, 'x')); },
         NotRemovedReason::KeptCopyChanged},
        {"replaced", false, replaced, NotRemovedReason::KeptCopyChanged},
        {"gained", true,
         [](const QByteArray& kept) { return TestSupport::writeFile(kept + "/extra", "new"); },
         NotRemovedReason::KeptCopyChanged},
        {"lost", true,
         [](const QByteArray& kept) { return ::unlink((kept + "/f1").constData()) == 0; },
         NotRemovedReason::KeptCopyChanged},
        {"gone", false, [](const QByteArray& kept) { return ::unlink(kept.constData()) == 0; },
         NotRemovedReason::LastCopy},
    };
    QList<QByteArray> chosen;
    for (const Case& c : cases) {
        if (c.isFolder) {
            writeFolder(c.folder + "/keep", 3, c.folder + " page ");
            writeFolder(c.folder + "/rm", 3, c.folder + " page ");
        } else {
            write(c.folder + "/keep", c.folder.repeated(500));
            write(c.folder + "/rm", c.folder.repeated(500));
        }
        chosen.append(c.folder + "/rm");
    }
    write("c/keep.bin", "control");
    write("c/rm.bin", "control");
    realScan();
    const Items items = choose(chosen + QList<QByteArray>{"c/rm.bin"});
    ASSERT_EQ(items.size(), std::size(cases) + 1);
    int changed = 0;
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        for (const Case& c : cases)
            if (attempted == path(c.folder + "/rm"))
                changed += c.change(path(c.folder + "/keep"));
    };
    const auto remover = removePermanently(items);

    ASSERT_EQ(changed, int(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.constData());
        if (c.isFolder) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(readAll(path(c.folder + "/rm/f" + QByteArray::number(i))),
                          c.folder + " page " + QByteArray::number(i));
        } else {
            EXPECT_EQ(readAll(path(c.folder + "/rm")), c.folder.repeated(500));
        }
        const NotRemovedInfo* info = infoOf(*remover, path(c.folder + "/rm"));
        ASSERT_TRUE(info);
        EXPECT_EQ(notRemovedReasonOf(info->error), c.said);
        EXPECT_FALSE(info->partlyRemoved);
        EXPECT_TRUE(claimNamesIn(path(c.folder)).isEmpty());
    }
    EXPECT_FALSE(exists("c/rm.bin")) << "the control goes";
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u);
}

// The mirrors need mounts: the test runs itself in a child with a private mount namespace.
TEST_P(KeptCopyTest, AMirrorOfTheCopyKeepsNothing) {
    const std::string name = "BothWays/KeptCopyTest.DISABLED_MirrorChild/" +
                             nameOf(::testing::TestParamInfo<Way>(GetParam(), 0));
    expectChildPasses(name);
}

// Unmounts what the child mounted before its folders go (a folder holding a mount cannot).
struct Unmount {
    QByteArray at;
    ~Unmount() {
        if (!at.isEmpty())
            ::umount2(at.constData(), MNT_DETACH);
    }
};

TEST_P(KeptCopyTest, DISABLED_MirrorChild) {
    // An overlay whose merged view shows its lower folder: a file and a folder copy there.
    for (const QByteArray folder : {"ov/lower", "ov/upper", "ov/work", "ov/merged", "fm/mirror"})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path(folder))));
    write("ov/lower/photo.jpg", QByteArray(5000, 'p'));
    writeFolder("ov/lower/album", 3, "song ");
    const QByteArray options = "lowerdir=" + path("ov/lower") + ",upperdir=" + path("ov/upper") +
                               ",workdir=" + path("ov/work");
    ASSERT_EQ(::mount("overlay", path("ov/merged").constData(), "overlay", 0, options.constData()),
              0)
        << std::strerror(errno);
    Unmount overlay{path("ov/merged")};
    // A FUSE mirror of a folder: the tests' own disk, showing its backing folder as it is.
    write("fm/backing/notes.txt", QByteArray(3000, 'n'));
    StallingDisk mirror(path("fm/backing"), path("fm/mirror"));
    ASSERT_TRUE(mirror.isMounted()) << "the FUSE disk could not be mounted";
    write("c/keep.bin", "control");
    write("c/rm.bin", "control");
    realScan();
    // Each mirror made a group with the copy it mirrors: the lower folder's side is chosen.
    ASSERT_TRUE(item("ov/merged/photo.jpg"));
    ASSERT_TRUE(item("ov/merged/album"));
    ASSERT_TRUE(item("fm/mirror/notes.txt"));
    const Items items =
        choose({"ov/lower/photo.jpg", "ov/lower/album", "fm/backing/notes.txt", "c/rm.bin"});
    ASSERT_EQ(items.size(), 4u);
    const auto remover = removePermanently(items);

    // Read where the bytes really lie, not through the mirrors.
    EXPECT_EQ(readAll(path("ov/lower/photo.jpg")), QByteArray(5000, 'p'));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readAll(path("ov/lower/album/f" + QByteArray::number(i))),
                  "song " + QByteArray::number(i));
    EXPECT_EQ(readAll(path("fm/backing/notes.txt")), QByteArray(3000, 'n'));
    for (const QByteArray kept : {"ov/lower/photo.jpg", "ov/lower/album", "fm/backing/notes.txt"}) {
        const NotRemovedInfo* info = infoOf(*remover, path(kept));
        ASSERT_TRUE(info) << kept.constData();
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::LastCopy) << kept.constData();
    }
    EXPECT_FALSE(exists("c/rm.bin")) << "the control goes";
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u);
    EXPECT_TRUE(claimNamesIn(path("ov/lower")).isEmpty());
    EXPECT_TRUE(claimNamesIn(path("fm/backing")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothWays, KeptCopyTest, ::testing::Values(Way::Application, Way::Tool),
                         nameOf);

} // namespace
