// The time from which a change counts, against the change times the kernel really stamps.
#include "Platform/FileClock.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t changeTimeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -1;
    return std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// A file written, looked at and written again within one tick of the coarse clock gets its
// second change time from the fine clock, ahead of the coarse one: the time taken right
// after must still be later, and a change right after that must not be earlier.
TEST(FileClock, SeparatesChangesMadeBeforeFromChangesMadeAfter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path()) + "/file";
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(::write(fd, "a", 1), 1);
        changeTimeOf(fd);
        ASSERT_EQ(::write(fd, "b", 1), 1);
        const std::int64_t before = changeTimeOf(fd);
        const std::int64_t since = FileClock::changesCountFromNow();
        EXPECT_LT(before, since) << "a change made before counts as after, at " << i;
        ASSERT_EQ(::write(fd, "c", 1), 1);
        EXPECT_GE(changeTimeOf(fd), since) << "a change made after counts as before, at " << i;
    }
    ::close(fd);
}

} // namespace
