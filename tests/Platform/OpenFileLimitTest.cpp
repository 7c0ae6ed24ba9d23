// The soft limit of open descriptors, raised at start-up so that the scan can keep its
// folders open. Each case runs in a child process, whose limits it may lower for good.
#include "Platform/OpenFileLimit.h"
#include "Walker/FolderDescriptors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

rlimit currentLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

// Runs |check| in a child with the limits |soft| and |hard|; answers its exit status (0 when
// every expectation held, 99 when the limits could not be set).
int inChild(rlim_t soft, rlim_t hard, bool (*check)(rlim_t soft, rlim_t hard)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{soft, hard};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(99);
        ::_exit(check(soft, hard) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(OpenFileLimitTest, TheSoftLimitRisesToWhatTheScanWantsButNeverPastTheHardOne) {
    const rlim_t hard =
        currentLimit().rlim_max == RLIM_INFINITY ? rlim_t(1) << 20 : currentLimit().rlim_max;
    const rlim_t soft = std::min<rlim_t>(1024, hard);
    // As a desktop session starts a program: the compare stage would keep a quarter of 1024.
    EXPECT_EQ(inChild(soft, hard,
                      [](rlim_t, rlim_t hard) {
                          const auto wanted = std::min<rlim_t>(kOpenFilesWanted, hard);
                          const bool roomBefore = FolderDescriptors::defaultCapacity() ==
                                                  std::min<std::size_t>(4096, 1024 / 4);
                          return raiseOpenFileLimit() == wanted &&
                                 currentLimit().rlim_cur == wanted && roomBefore &&
                                 FolderDescriptors::defaultCapacity() ==
                                     std::min<std::size_t>(4096, wanted / 4);
                      }),
              0);
    // A hard limit below what is wanted is the most it gets.
    if (hard >= 2048) {
        EXPECT_EQ(inChild(1024, 2048,
                          [](rlim_t, rlim_t) {
                              return raiseOpenFileLimit() == 2048 &&
                                     currentLimit().rlim_cur == 2048 &&
                                     currentLimit().rlim_max == 2048;
                          }),
                  0);
    }
    // A limit already above what is wanted stays as it is.
    EXPECT_EQ(inChild(soft, hard,
                      [](rlim_t soft, rlim_t) {
                          return raiseOpenFileLimit(soft / 2) == soft &&
                                 currentLimit().rlim_cur == soft;
                      }),
              0);
}

} // namespace
