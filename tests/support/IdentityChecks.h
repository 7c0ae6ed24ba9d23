#pragma once

#include "Results/DuplicateItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <sys/stat.h>

namespace TestSupport {

inline std::int64_t nanosecondsOf(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_nsec);
}

// Checks that a copy's identity records the file lstat described in `info`: its device and
// inode, and its change and modification times.
inline void expectIdentityOfFile(const DuplicateItem::ScannedIdentity& identity,
                                 const struct stat& info) {
    EXPECT_EQ(identity.device, std::uint64_t(info.st_dev));
    EXPECT_EQ(identity.inode, std::uint64_t(info.st_ino));
    EXPECT_EQ(identity.changeTimeNs, nanosecondsOf(info.st_ctim));
    EXPECT_EQ(identity.modificationTimeNs, nanosecondsOf(info.st_mtim));
}

} // namespace TestSupport
