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

TEST_P(KeptCopyTest, AKeptCopyRewrittenAfterTheChecksKeepsTheChosenCopy) {
    write("k/keep.bin", QByteArray(4096, 'k'));
    write("k/rm.bin", QByteArray(4096, 'k'));
    writeFolder("g/keep", 3, "page ");
    writeFolder("g/rm", 3, "page ");
    write("c/keep.bin", "control");
    write("c/rm.bin", "control");
    realScan();
    const Items items = choose({"k/rm.bin", "g/rm", "c/rm.bin"});
    ASSERT_EQ(items.size(), 3u);
    // After every check before the claim (the kept copies' among them), the one copy that
    // stays is rewritten, its times put back: it no longer holds the group's bytes.
    int rewritten = 0;
    m_files.afterAttempt = [&](const QByteArray& attempted) {
        if (attempted == path("k/rm.bin"))
            rewritten += rewriteKeepingTimes(path("k/keep.bin"), QByteArray(4096, 'x'));
        if (attempted == path("g/rm"))
            rewritten += rewriteKeepingTimes(path("g/keep/f1"), "other!");
    };
    const auto remover = removePermanently(items);

    ASSERT_EQ(rewritten, 2);
    EXPECT_EQ(readAll(path("k/rm.bin")), QByteArray(4096, 'k'));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readAll(path("g/rm/f" + QByteArray::number(i))), "page " + QByteArray::number(i));
    for (const QByteArray kept : {"k/rm.bin", "g/rm"}) {
        const NotRemovedInfo* info = infoOf(*remover, path(kept));
        ASSERT_TRUE(info) << kept.constData();
        EXPECT_EQ(notRemovedReasonOf(info->error), NotRemovedReason::LastCopy);
        EXPECT_FALSE(info->partlyRemoved);
    }
    EXPECT_FALSE(exists("c/rm.bin")) << "the control goes";
    EXPECT_EQ(remover->getTotalRemovedSize(), 7u);
    EXPECT_TRUE(claimNamesIn(path("k")).isEmpty() && claimNamesIn(path("g")).isEmpty());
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
