// The recorded identity as it travels to the privileged tool: whole or not at all.
#include "Removal/ScannedCopy.h"
#include "Removal/PrivilegedRemovalProtocol.h"

#include "PrivilegedRemovalSupport.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

ScannedCopy folderCopy() {
    ScannedCopy copy;
    copy.path = "/data/album \xff copy";
    copy.isFolder = true;
    copy.device = 0x0123456789abcdefULL;
    copy.inode = 42;
    copy.changeTimeNs = -5; // before 1970 is a time too
    copy.recordedAtNs = 1700000000123456789LL;
    copy.parentDevice = 3;
    copy.parentInode = 4;
    copy.entries = {{"a", true, 0}, {"a/one.jpg", false, 3000}, {"b.jpg", false, 1}};
    copy.renewedFiles = {{0x0123456789abcdefULL, 7, 3000, 11, 12, 13},
                         {0x0123456789abcdefULL, 9, 1, -1, -2, 1LL << 62}};
    return copy;
}

TEST(ScannedCopyTest, ACopyCrossesTheChannelWhole) {
    ScannedCopy file;
    file.path = "/f";
    file.size = 1LL << 40;
    file.modificationTimeNs = 17;
    file.changeTimeNs = 18;
    file.device = 1;
    file.inode = 2;
    for (const ScannedCopy& copy : {folderCopy(), file, ScannedCopy{}}) {
        const std::string bytes = copy.encode();
        const auto decoded =
            ScannedCopy::decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_TRUE(decoded.has_value()) << copy.path;
        EXPECT_EQ(*decoded, copy) << copy.path;
    }
}

TEST(ScannedCopyTest, BytesThatAreNoWholeCopyAreRefused) {
    const std::string bytes = folderCopy().encode();
    const auto decode = [](const std::string& b) {
        return ScannedCopy::decode(reinterpret_cast<const unsigned char*>(b.data()), b.size());
    };
    // Every cut short, and one byte too many.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(decode(bytes.substr(0, length))) << length;
    EXPECT_FALSE(decode(bytes + '\0'));
    // Entries out of order: the tool compares sorted lists.
    ScannedCopy unsorted = folderCopy();
    std::swap(unsorted.entries[0], unsorted.entries[2]);
    EXPECT_FALSE(decode(unsorted.encode()));
    // A count of entries far beyond the bytes that follow is refused before anything is
    // reserved for them.
    std::string huge = folderCopy().encode();
    ScannedCopy none = folderCopy();
    none.entries.clear();
    none.renewedFiles.clear();
    // The count of entries, then the count of renewed files.
    for (const std::size_t from : {std::size_t(8), std::size_t(4)}) {
        huge = none.encode();
        huge.replace(huge.size() - from, 4, "\xff\xff\xff\xff");
        EXPECT_FALSE(decode(huge)) << from;
    }
    // Renewed files out of order: the check looks them up in a sorted list.
    ScannedCopy unsortedRenewals = folderCopy();
    std::swap(unsortedRenewals.renewedFiles[0], unsortedRenewals.renewedFiles[1]);
    EXPECT_FALSE(decode(unsortedRenewals.encode()));
    // A NUL byte in a name could never be a path the tool acts on.
    ScannedCopy nul = folderCopy();
    nul.entries[1].relativePath = std::string("a/o\0e", 5);
    EXPECT_FALSE(decode(nul.encode()));
}

// A removal request: the copy and the records of the copies that stay, whole or not at all.
TEST(ScannedCopyTest, ARemovalRequestCarriesTheKeptCopiesWholeOrNotAtAll) {
    namespace Protocol = PrivilegedRemovalProtocol;
    const std::string copy = folderCopy().encode();
    const std::vector<std::string> keepers = {ScannedCopy{}.encode(), folderCopy().encode()};
    const std::string body = Protocol::encodeRemoval(copy, true, keepers);
    const auto decode = [](const std::string& b, Protocol::Removal* removal) {
        return Protocol::decodeRemoval(reinterpret_cast<const unsigned char*>(b.data()), b.size(),
                                       removal);
    };
    Protocol::Removal removal;
    ASSERT_TRUE(decode(body, &removal));
    EXPECT_EQ(removal.copy, copy);
    EXPECT_TRUE(removal.keptCopyNeeded);
    ASSERT_EQ(removal.keepers.size(), 2u);
    EXPECT_EQ(removal.keepers[0], keepers[0]);
    EXPECT_EQ(removal.keepers[1], keepers[1]);
    // No copy needs to stay: none is sent.
    ASSERT_TRUE(decode(Protocol::encodeRemoval(copy, false, {}), &removal));
    EXPECT_FALSE(removal.keptCopyNeeded);
    EXPECT_TRUE(removal.keepers.empty());
    // Every cut short, one byte too many, a flag that is no flag, and a count of records far
    // beyond the bytes that follow (refused before anything is made for them).
    for (std::size_t length = 0; length < body.size(); ++length)
        EXPECT_FALSE(decode(body.substr(0, length), &removal)) << length;
    EXPECT_FALSE(decode(body + '\0', &removal));
    std::string flag = body;
    flag[4 + copy.size()] = 2;
    EXPECT_FALSE(decode(flag, &removal));
    std::string count = Protocol::encodeRemoval(copy, true, {});
    count.replace(count.size() - 4, 4, "\xff\xff\xff\xff");
    EXPECT_FALSE(decode(count, &removal));
}

// A folder copy holds f, another name of a file named elsewhere too. Taking that other name
// away moves f's change time: the folder's record counts f as changed unless it carries the
// renewal exactly as the removal left it, begun before the folder was recorded.
TEST(ScannedCopyTest, AFolderTakesALaterChangeTimeOnlyFromItsOwnRemovalsRenewal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/folder"));
    ASSERT_TRUE(TestSupport::writeFile(root + "/folder/f", "bytes"));
    ASSERT_EQ(::link((root + "/folder/f").constData(), (root + "/other").constData()), 0);
    struct stat before {};
    ASSERT_EQ(::lstat((root + "/folder/f").constData(), &before), 0);
    TestSupport::spinFor(20);
    const PrivilegedRemovalSupport::Identity folder =
        PrivilegedRemovalSupport::identityOf(root + "/folder");
    ASSERT_EQ(folder.stateOnDisk(), ScannedCopy::DiskState::Unchanged);
    TestSupport::spinFor(20);
    ASSERT_EQ(::unlink((root + "/other").constData()), 0);
    struct stat after {};
    ASSERT_EQ(::lstat((root + "/folder/f").constData(), &after), 0);
    ASSERT_NE(PrivilegedRemovalSupport::nanoseconds(after.st_ctim),
              PrivilegedRemovalSupport::nanoseconds(before.st_ctim));

    const RenewedChangeTime renewed{std::uint64_t(after.st_dev),
                                    std::uint64_t(after.st_ino),
                                    after.st_size,
                                    PrivilegedRemovalSupport::nanoseconds(after.st_mtim),
                                    PrivilegedRemovalSupport::nanoseconds(before.st_ctim),
                                    PrivilegedRemovalSupport::nanoseconds(after.st_ctim)};
    const auto with = [&](RenewedChangeTime file) {
        ScannedCopy copy = folder;
        copy.takeRenewals({file});
        return copy.stateOnDisk();
    };
    using State = ScannedCopy::DiskState;
    EXPECT_EQ(folder.stateOnDisk(), State::Changed) << "without the renewal";
    EXPECT_EQ(with(renewed), State::Unchanged);
    struct Case {
        const char* name;
        void (*spoil)(RenewedChangeTime&);
    };
    const Case spoilt[] = {
        {"another change time", [](RenewedChangeTime& r) { ++r.changeTimeAfterNs; }},
        {"another size", [](RenewedChangeTime& r) { ++r.size; }},
        {"another modification time", [](RenewedChangeTime& r) { ++r.modificationTimeNs; }},
        {"another file", [](RenewedChangeTime& r) { ++r.inode; }},
        // Someone else changed the file after the folder was recorded, before the removal.
        {"a chain begun after the record",
         [](RenewedChangeTime& r) { r.changeTimeBeforeNs = r.changeTimeAfterNs - 1; }},
    };
    for (const Case& c : spoilt) {
        RenewedChangeTime file = renewed;
        c.spoil(file);
        EXPECT_EQ(with(file), State::Changed) << c.name;
    }
    // Rewritten since by someone else, its times put back: its change time moved again.
    ASSERT_TRUE(TestSupport::writeFile(root + "/folder/f", "BYTES"));
    const timespec times[2] = {after.st_atim, after.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/folder/f").constData(), times, 0), 0);
    EXPECT_EQ(with(renewed), State::Changed) << "rewritten";
}

} // namespace
