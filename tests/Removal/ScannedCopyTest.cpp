// The recorded identity as it travels to the privileged tool: whole or not at all.
#include "Removal/ScannedCopy.h"
#include "Removal/PrivilegedRemovalProtocol.h"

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
    huge = none.encode();
    huge.replace(huge.size() - 4, 4, "\xff\xff\xff\xff");
    EXPECT_FALSE(decode(huge));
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

} // namespace
